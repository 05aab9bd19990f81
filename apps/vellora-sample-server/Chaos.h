#pragma once

#include "Fault.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The chaos mode: each request gets a fault with probability `rate`, drawn
// from every hostile answer the server knows (Chaos::faults()), by a hash of
// the seed, the request's target and its attempt: one more than the times
// that target was answered before. The same request of a client (its
// target, its first or fourth attempt) gets the same fault in every run,
// whatever order the requests arrive in; a request the client left before
// any answer came is no attempt, and the one it makes again draws the same.
// (Two requests of one target under way at once both draw the attempt they
// arrive at; a client that asks for one address twice at once is not
// drawn for as one that asks twice in turn. The request log keeps each
// request's attempt, since the order of arrivals alone does not tell it.)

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

    // The fault of the `attempt`-th request of `target` (counted from 1), or
    // none. `target` is the key that faults are chosen by (RequestTarget::key).
    // The favourites page and the catalogue, which a client asks for first
    // and without which it asks for nothing else, draw none: every run gets
    // as far as its items.
    const ChaosFault *faultFor(const QString &target, qint64 attempt) const;
};

namespace Chaos {

// Every hostile answer the chaos mode draws from: refused (reset before any
// answer), reset mid-body, 404, 500, 503, empty, silent, endless trickle, cut
// short, garbage, invalid UTF-8, corrupt gzip, slow and a redirect loop.
const QList<ChaosFault> &faults();

} // namespace Chaos

// Counts the answered requests of each target, and so the attempt of each
// request as it comes in, and draws its fault.
class ChaosDraws
{
public:
    explicit ChaosDraws(const ChaosPlan &plan) : m_plan(plan) {}

    const ChaosPlan &plan() const { return m_plan; }
    // The attempt of a request of `target` that arrives now (from 1).
    qint64 attemptOf(const QString &target) const;
    // The fault of a request of `target` that arrives now, or none.
    const ChaosFault *faultOf(const QString &target) const;
    // A request of `target` was answered: the next one is a further attempt.
    void noteAnswered(const QString &target);

private:
    ChaosPlan m_plan;
    QHash<QString, qint64> m_answered;
};
