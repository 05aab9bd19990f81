#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One request as the server received it, and whether it was answered: a
// request whose client left before the server gave it any answer (one that
// was held, delayed or silent) is unanswered, and so is one still waiting.
struct LoggedRequest
{
    QString target;         // exactly as received (before slashes collapse)
    qint64 connection = 0;  // the connection it came on, from 1 in accept order
    bool answered = false;  // the server wrote its answer (a reset counts)
    // One more than the times the server had answered its target when it
    // arrived (the chaos mode draws its fault for it); 0 for a request of a
    // method the server does not serve. Two requests of one target under
    // way at once are the same attempt, which their order of arrival does
    // not tell.
    qint64 attempt = 0;
    // How long the client waited before it left unanswered; none while it
    // waits, and for an answered request.
    std::optional<qint64> leftAfterMs;
};

namespace RequestLog {

QStringList targetsOf(const QList<LoggedRequest> &requests);
QStringList answeredTargetsOf(const QList<LoggedRequest> &requests);
// The targets of the attempts the server answered, one per attempt: two
// requests of one attempt, both answered, count once (a client that asked
// again beside a request it took for swallowed, and got both answers).
QStringList answeredAttemptsOf(const QList<LoggedRequest> &requests);

// The file of --request-log: a line a request in arrival order, its target,
// then " attempt N" (but for a method not served), then " unanswered" when
// the server never answered it (a target holds no space: the request line
// splits there).
bool write(const QString &fileName, const QList<LoggedRequest> &requests);
// What write() wrote: targets, attempts and whether answered (connections
// and times are not kept). Nothing when the file cannot be read.
std::optional<QList<LoggedRequest>> read(const QString &fileName);

} // namespace RequestLog
