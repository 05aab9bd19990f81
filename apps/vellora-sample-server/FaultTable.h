#pragma once

#include "Chaos.h"
#include "Fault.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

// The faults chosen per request target, per connection and by the chaos mode.
// Tests set them from their own thread while the server reads them on its
// thread, so every member locks.
class FaultTable
{
public:
    void set(const QString &target, const Fault &fault);
    // Every request on the connection accepted `connection`-th (from 1).
    void setForConnection(qint64 connection, const Fault &fault);
    // Draws a fault for every request from now on (see ChaosPlan); a plan
    // set again starts counting afresh.
    void setChaos(const ChaosPlan &plan);
    // Clears all three.
    void clear();

    // The fault for a request: its connection's, else the entry whose key
    // equals the whole target (path and query) or else the path alone, else
    // the chaos mode's draw. Counts one use of a fault limited to k requests,
    // and one request of the target for the chaos mode.
    std::optional<Fault> take(const QString &target, const QString &path, qint64 connection);

private:
    QMutex mutex;
    QHash<QString, Fault> faults;
    QHash<qint64, Fault> connectionFaults; // by the connection's number
    std::optional<ChaosDraws> chaos;
};
