#pragma once

#include "Fault.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

// The faults chosen per request target. Tests set them from their own thread while
// the server reads them on its thread, so every member locks.
class FaultTable
{
public:
    void set(const QString &target, const Fault &fault);
    void clear();

    // The fault for a request: the entry whose key equals the whole target (path and
    // query) or else the path alone. Counts one use of a fault limited to k requests.
    std::optional<Fault> take(const QString &target, const QString &path);

private:
    QMutex mutex;
    QHash<QString, Fault> faults;
};
