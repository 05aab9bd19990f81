/*
 * Holds the faults that tests set, in two hashes plus the chaos draws, under one mutex. Both
 * setters go through setIn, which treats a count of zero as removal. take decides in a fixed
 * order: connection, then whole target, then path, then chaos. Limited faults count down in
 * takeFrom and are erased when spent.
 */
#include "FaultTable.h"

#include <QMutexLocker>

namespace {

template<class Key>
void setIn(QHash<Key, Fault> &faults, const Key &key, const Fault &fault)
{
    // A fault with no requests left is not stored, and setting one clears any earlier entry for
    // the key.
    if (fault.remaining == 0)
        faults.remove(key);
    else
        faults.insert(key, fault);
}

// The fault of `entry`, counting one use of a fault limited to k requests.
template<class Key>
Fault takeFrom(QHash<Key, Fault> &faults, typename QHash<Key, Fault>::iterator entry)
{
    const Fault fault = *entry;
    // Only positive counts count down, so a fault set with times(3) is returned three times and
    // erased on the third. The copy is taken first, so the caller sees the count before this use.
    if (entry->remaining > 0 && --entry->remaining == 0)
        faults.erase(entry);
    return fault;
}

} // namespace

void FaultTable::set(const QString &target, const Fault &fault)
{
    QMutexLocker lock(&mutex);
    setIn(faults, target, fault);
}

void FaultTable::setForConnection(qint64 connection, const Fault &fault)
{
    QMutexLocker lock(&mutex);
    setIn(connectionFaults, connection, fault);
}

void FaultTable::setChaos(const ChaosPlan &plan)
{
    QMutexLocker lock(&mutex);
    chaos = ChaosDraws(plan);
}

void FaultTable::clear()
{
    QMutexLocker lock(&mutex);
    faults.clear();
    connectionFaults.clear();
    chaos = ChaosDraws(ChaosPlan{});
}

FaultTable::Taken FaultTable::take(const QString &target, const QString &path, qint64 connection)
{
    QMutexLocker lock(&mutex);
    // Every request draws, whatever it gets, so that a target's draws never
    // depend on other faults.
    const qint64 attempt = chaos.attemptOf(target);
    const ChaosFault *drawn = chaos.plan().faultFor(target, attempt);
    // The connection's fault wins even though a chaos draw was already made and counted.
    if (const auto entry = connectionFaults.find(connection); entry != connectionFaults.end())
        return {takeFrom(connectionFaults, entry), attempt};
    auto entry = faults.find(target);
    // A target with a query falls back to its bare path when no entry matches it whole.
    if (entry == faults.end())
        entry = faults.find(path);
    if (entry != faults.end())
        return {takeFrom(faults, entry), attempt};
    // A chaos fault is returned as drawn; it has no count to use up.
    if (drawn)
        return {drawn->fault, attempt};
    return {std::nullopt, attempt};
}

void FaultTable::noteAnswered(const QString &target)
{
    QMutexLocker lock(&mutex);
    chaos.noteAnswered(target);
}
