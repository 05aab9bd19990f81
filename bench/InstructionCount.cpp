/*
 * Starts the sample server on the generated set for one round trip, runs the import under
 * callgrind against it, and reads the instruction total from the summary callgrind writes to
 * standard error. A server that gives no address, a run that fails or exits nonzero, or a summary
 * without its total gives no count.
 */
#include "InstructionCount.h"

#include <QProcess>
#include <QTemporaryDir>

std::optional<qint64> countInstructions(const QString &valgrind, const LoadSetup &setup, const RoundTrip &trip)
{
    QTemporaryDir work;
    ServerProcess server(setup.serverProgram, syntheticServerArguments(trip, setup.collections));
    if (server.url().isEmpty())
        return std::nullopt;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points at the temporary folder, so the import's own temporary files land there and go
    // with it.
    environment.insert(QStringLiteral("TMPDIR"), work.path());
    run.setProcessEnvironment(environment);
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start(valgrind, QStringList{QStringLiteral("--tool=callgrind"),
                                    QStringLiteral("--callgrind-out-file=")
                                        + work.filePath(QStringLiteral("callgrind.out")),
                                    setup.importProgram}
                            + importArguments(server.url(), work.path()));
    if (!run.waitForFinished(-1) || run.exitCode() != 0)
        return std::nullopt;
    const QString log = QString::fromLocal8Bit(run.readAllStandardError());
    const qsizetype at = log.indexOf(QStringLiteral("Collected :"));
    if (at < 0)
        return std::nullopt;
    // "Collected :" is 11 characters long, so the count starts right after the colon and runs to
    // the end of that line, trimmed of spaces.
    return log.mid(at + 11).section(u'\n', 0, 0).trimmed().toLongLong();
}
