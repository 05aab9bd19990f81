/*
 * Runs one round of the load benchmark: for each repetition, the import, the import with
 * --sequential, and curl's sequential and parallel floors, each against a freshly started sample
 * server in its own temporary folder. The sequential import's request log gives the targets both
 * floors fetch, so the floors ask for just what a one-at-a-time import needed. Usages are appended
 * to the Round turn by turn, while its request counts are overwritten each turn and so describe
 * the last one. Any failure ends the round without a result.
 */
#include "LoadRound.h"

#include "CurlFloor.h"

#include "RequestLog.h"

#include <QHash>
#include <QTemporaryDir>

namespace {

// The requests of `made` beyond those of `needed` for the same target.
qsizetype requestsBeyond(const QStringList &made, const QStringList &needed)
{
    // Each needed target is counted by occurrence; a made request uses up one of those, and any
    // beyond them counts. With needed [a, b] and made [a, a, b, c], the second a and the c are
    // beyond: 2.
    QHash<QString, qsizetype> left;
    for (const QString &target : needed)
        ++left[target];
    qsizetype beyond = 0;
    for (const QString &target : made) {
        if (left.value(target) > 0)
            --left[target];
        else
            ++beyond;
    }
    return beyond;
}

struct ImportRun
{
    Usage usage;
    QList<LoggedRequest> requests; // as the server received them
};

std::optional<ImportRun> runImport(const LoadSetup &setup, const RoundTrip &trip, const QStringList &extra,
                                   QTextStream &err)
{
    QTemporaryDir work;
    const QString log = work.filePath(QStringLiteral("requests.log"));
    ServerProcess server(setup.serverProgram, syntheticServerArguments(trip, setup.collections, log));
    if (server.url().isEmpty()) {
        err << "The sample server did not start." << Qt::endl;
        return std::nullopt;
    }
    const auto usage = measureImport(setup.importProgram, server.url(), work.path(), extra);
    // The log is read only after the server has stopped, so it holds every request.
    server.stop(); // its request log is complete once it has stopped
    if (!usage || usage->exitCode != 0) {
        err << "vellora-import " << extra.join(u' ') << " failed (exit " << (usage ? usage->exitCode : -1) << ")."
            << Qt::endl;
        return std::nullopt;
    }
    // A log that cannot be read gives an empty list, and the round's request counts then read
    // zero.
    return ImportRun{*usage, RequestLog::read(log).value_or(QList<LoggedRequest>())};
}

// connections 0: the sequential floor.
std::optional<Usage> runFloor(const LoadSetup &setup, const RoundTrip &trip, const QStringList &targets,
                              int connections, QTextStream &err)
{
    QTemporaryDir work;
    ServerProcess server(setup.serverProgram, syntheticServerArguments(trip, setup.collections));
    if (server.url().isEmpty()) {
        err << "The sample server did not start." << Qt::endl;
        return std::nullopt;
    }
    // Zero connections picks the sequential floor; any other count is the most the parallel floor
    // opens.
    const auto usage = connections > 0
                           ? measureParallelCurl(setup.curl, server.url(), targets, connections, work.path())
                           : measureSequentialCurl(setup.curl, server.url(), targets, work.path());
    if (!usage || usage->exitCode != 0) {
        err << "curl failed (exit " << (usage ? usage->exitCode : -1) << "): " << curlError(work.path())
            << Qt::endl;
        return std::nullopt;
    }
    return usage;
}

// Nothing is appended until all four runs have succeeded, so the four usage lists of a round
// always stay the same length.
bool runTurn(const LoadSetup &setup, Round &round, QTextStream &err)
{
    const auto import = runImport(setup, round.trip, {}, err);
    if (!import)
        return false;
    const auto sequential = runImport(setup, round.trip, {QStringLiteral("--sequential")}, err);
    if (!sequential)
        return false;
    const QStringList needed = RequestLog::targetsOf(sequential->requests);
    const auto sequentialFloor = runFloor(setup, round.trip, needed, 0, err);
    if (!sequentialFloor)
        return false;
    const auto parallelFloor = runFloor(setup, round.trip, needed, setup.connections, err);
    if (!parallelFloor)
        return false;
    round.import.append(import->usage);
    round.sequentialImport.append(sequential->usage);
    round.sequentialFloor.append(*sequentialFloor);
    round.parallelFloor.append(*parallelFloor);
    round.requests = needed.size();
    round.importRequests = import->requests.size();
    // Requests not taken are the answered ones beyond what the sequential import needed; given up
    // are those the import logged unanswered. With 120 logged, 115 answered and 100 needed, all
    // found among them: 15 not taken, 5 given up.
    const QStringList answered = RequestLog::answeredTargetsOf(import->requests);
    round.requestsNotTaken = requestsBeyond(answered, needed);
    round.requestsGivenUp = round.importRequests - answered.size();
    return true;
}

} // namespace

QStringList syntheticServerArguments(const RoundTrip &trip, int collections, const QString &logFile)
{
    QStringList arguments{QStringLiteral("--synthetic"), QString::number(trip.favorites),
                          QStringLiteral("--collections"), QString::number(collections),
                          QStringLiteral("--delay-all"), QString::number(trip.delayMs)};
    // Without a log file no --request-log is passed; the floors and the instruction count start
    // the server that way.
    if (!logFile.isEmpty())
        arguments << QStringLiteral("--request-log") << logFile;
    return arguments;
}

std::optional<Round> runRound(const LoadSetup &setup, const RoundTrip &trip, QTextStream &err)
{
    Round round;
    round.trip = trip;
    for (int i = 0; i < setup.repeat; ++i) {
        if (!runTurn(setup, round, err))
            return std::nullopt;
    }
    return round;
}
