/*
 * Turns the server's request records into target lists for tests and into a line-a-request text
 * file and back. write() and read() are inverses for target, attempt and answered; connection and
 * leave times do not round-trip. The attempt view relies on RequestTargets::parse so that targets
 * differing only in repeated slashes or scheme and host count as one target.
 */
#include "RequestLog.h"

#include "RequestTarget.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace {

constexpr QStringView unansweredMark = u" unanswered";
constexpr QStringView attemptMark = u" attempt ";

} // namespace

namespace RequestLog {

QStringList targetsOf(const QList<LoggedRequest> &requests)
{
    QStringList targets;
    targets.reserve(requests.size());
    for (const LoggedRequest &request : requests)
        targets << request.target;
    return targets;
}

QStringList answeredTargetsOf(const QList<LoggedRequest> &requests)
{
    QStringList targets;
    for (const LoggedRequest &request : requests) {
        if (request.answered)
            targets << request.target;
    }
    return targets;
}

QStringList answeredAttemptsOf(const QList<LoggedRequest> &requests)
{
    QStringList targets;
    // Keyed by the parsed key rather than the raw target, so "//a" and "/a" of one attempt count
    // once.
    QSet<std::pair<QString, qint64>> seen; // attempts are counted by a target's key
    for (const LoggedRequest &request : requests) {
        if (!request.answered)
            continue;
        const std::pair<QString, qint64> attempt{RequestTargets::parse(request.target).key(), request.attempt};
        // Attempt 0 marks a method the server does not serve; those are never merged and each
        // answered one is listed.
        if (request.attempt > 0 && seen.contains(attempt))
            continue;
        seen.insert(attempt);
        targets << request.target;
    }
    return targets;
}

bool write(const QString &fileName, const QList<LoggedRequest> &requests)
{
    // QSaveFile replaces the file only when commit() succeeds, so a failed write leaves any
    // earlier log intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const LoggedRequest &request : requests) {
        QString line = request.target;
        if (request.attempt > 0)
            line += attemptMark.toString() + QString::number(request.attempt);
        if (!request.answered)
            line += unansweredMark;
        file.write(line.toUtf8() + '\n');
    }
    return file.commit();
}

std::optional<QList<LoggedRequest>> read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<LoggedRequest> requests;
    // Parsing undoes write() from the end backwards: " unanswered" is stripped first, then the
    // last " attempt "; for example "/a attempt 2 unanswered" gives target "/a", attempt 2,
    // answered false.
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        LoggedRequest request;
        request.answered = !line.endsWith(unansweredMark);
        if (!request.answered)
            line.chop(unansweredMark.size());
        // lastIndexOf is enough because a target holds no space; a line without the mark keeps
        // attempt 0.
        if (const qsizetype mark = line.lastIndexOf(attemptMark); mark >= 0) {
            request.attempt = line.mid(mark + attemptMark.size()).toLongLong();
            line.truncate(mark);
        }
        request.target = line;
        requests << request;
    }
    return requests;
}

} // namespace RequestLog
