#pragma once

#include "Fault.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The chaos mode: each request gets a fault with probability `rate`, drawn
// from every hostile answer the server knows (Chaos::faults()), by a hash of
// the seed, the request's target and how many times that target has been
// asked. The same request of a client (its target, its first or fourth
// attempt) gets the same fault in every run, whatever order the requests
// arrive in.

// A hostile answer that the chaos mode may give.
struct ChaosFault
{
    QString name; // for reports, e.g. "reset mid-body"
    QString text; // as on the command line, e.g. "reset-mid-body"
    Fault fault;
};

struct ChaosPlan
{
    quint64 seed = 0;
    double rate = 0; // from 0 (no faults) to 1 (every request)

    // "SEED:RATE", e.g. "42:0.1": SEED a whole number from 0, RATE from 0 to 1.
    static std::optional<ChaosPlan> fromText(const QString &text);

    // The fault of the `asked`-th request of `target` (counted from 1), or
    // none. `target` is the key that faults are chosen by (RequestTarget::key).
    const ChaosFault *faultFor(const QString &target, qint64 asked) const;
};

namespace Chaos {

// Every hostile answer the chaos mode draws from: refused (reset before any
// answer), reset mid-body, 404, 500, 503, empty, silent, endless trickle, cut
// short, garbage, invalid UTF-8, corrupt gzip, slow and a redirect loop.
const QList<ChaosFault> &faults();

} // namespace Chaos

// Counts the requests of each target and draws their faults, in arrival
// order: the server as requests come in, and a reader of its request log
// after a run, who learns so what each request got.
class ChaosDraws
{
public:
    explicit ChaosDraws(const ChaosPlan &plan) : m_plan(plan) {}

    const ChaosPlan &plan() const { return m_plan; }
    // The fault of the next request of `target`, or none.
    const ChaosFault *next(const QString &target);

private:
    ChaosPlan m_plan;
    QHash<QString, qint64> m_asked;
};
