#include "ChaosRun.h"

#include "BenchProcesses.h"

#include <QTemporaryDir>

std::optional<ChaosRun> runChaos(const ChaosSetup &setup, const ChaosPlan &plan, const ChaosRunOptions &options)
{
    QTemporaryDir folder;
    const QString work = folder.filePath(QStringLiteral("import"));
    const QString out = work + QStringLiteral("/out");
    const QString log = folder.filePath(QStringLiteral("requests.log"));
    ServerProcess server(setup.serverProgram,
                         {QStringLiteral("--synthetic"), QString::number(setup.favorites), QStringLiteral("--collections"),
                          QString::number(setup.collections), QStringLiteral("--chaos"),
                          QStringLiteral("%1:%2").arg(plan.seed).arg(plan.rate), QStringLiteral("--request-log"), log});
    if (server.url().isEmpty())
        return std::nullopt;
    const ImportRun import(setup.importProgram, work);
    ChaosRun run;
    run.result = import.run({.server = server.url(),
                             .out = out,
                             .sequential = options.sequential,
                             .timeUnitMs = setup.timeUnitMs,
                             .interruptSignal = options.interruptSignal,
                             .interruptAfter = options.interruptAfter,
                             .guard = options.guard});
    server.stop(); // its request log is complete once it has stopped
    const QList<LoggedRequest> requests = RequestLog::read(log).value_or(QList<LoggedRequest>());
    // The modes are held to the attempts the server answered: a request
    // fetched ahead that seemed swallowed was asked again beside it, and of
    // the two the server answered one, or both at once as one attempt.
    run.outcome = ImportOutcome::read(run.result, server.url(), out, RequestLog::answeredAttemptsOf(requests));
    run.verdict = ChaosVerdict::judge(plan, setup.favorites, setup.collections, run.result, work, out, requests);
    return run;
}
