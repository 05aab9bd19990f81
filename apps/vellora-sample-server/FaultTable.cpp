#include "FaultTable.h"

#include <QMutexLocker>

void FaultTable::set(const QString &target, const Fault &fault)
{
    QMutexLocker lock(&mutex);
    if (fault.remaining == 0)
        faults.remove(target);
    else
        faults.insert(target, fault);
}

void FaultTable::clear()
{
    QMutexLocker lock(&mutex);
    faults.clear();
}

std::optional<Fault> FaultTable::take(const QString &target, const QString &path)
{
    QMutexLocker lock(&mutex);
    auto entry = faults.find(target);
    if (entry == faults.end())
        entry = faults.find(path);
    if (entry == faults.end())
        return std::nullopt;
    const Fault fault = *entry;
    if (entry->remaining > 0 && --entry->remaining == 0)
        faults.erase(entry);
    return fault;
}
