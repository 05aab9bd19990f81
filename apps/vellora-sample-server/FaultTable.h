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
    // set again starts counting attempts afresh.
    void setChaos(const ChaosPlan &plan);
    // Clears all three, and the count of attempts.
    void clear();

    struct Taken
    {
        std::optional<Fault> fault;
        qint64 attempt = 0; // one more than the times the target was answered before (ChaosDraws)
    };
    // The fault for a request: its connection's, else the entry whose key
    // equals the whole target (path and query) or else the path alone, else
    // the chaos mode's draw. Counts one use of a fault limited to k requests.
    Taken take(const QString &target, const QString &path, qint64 connection);
    // A request of `target` was answered: its next one is, for the chaos
    // mode, a further attempt.
    void noteAnswered(const QString &target);

private:
    QMutex mutex;
    QHash<QString, Fault> faults;
    QHash<qint64, Fault> connectionFaults; // by the connection's number
    // Counts every target's attempts; draws no fault but in the chaos mode.
    ChaosDraws chaos{ChaosPlan{}};
};
