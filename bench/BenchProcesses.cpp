/*
 * Runs the benchmarked programs as child processes. measure forks and execs a program itself and
 * waits with wait4, which returns that child's exit status together with the kernel's resource
 * counts for it. measureImport builds the import arguments and gives the run its own TMPDIR.
 * ServerProcess instead starts the sample server through QProcess, takes the first line it prints
 * as its URL, and stops it with SIGTERM so the server can write its request log.
 */
#include "BenchProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

std::optional<Usage> measure(const QString &program, const QStringList &arguments, const QStringList &environment)
{
    // The argument and environment bytes are prepared before fork, so the child only uses finished
    // buffers. The argv pointers point into storage, which must outlive execv.
    QList<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    QList<QByteArray> variables;
    for (const QString &variable : environment)
        variables.append(variable.toLocal8Bit());

    // Timing starts before fork, so wall time includes process creation and exec.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        // Silence the child: its output is not what is measured.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // putenv adds to or replaces entries in the child's copy of our environment. execv does
        // not search PATH, so program must be a path; if exec fails, the child exits with 127 and
        // that shows up as exitCode 127.
        for (QByteArray &variable : variables)
            ::putenv(variable.data());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    // wait4 reports the usage of this child alone, not of every child the benchmark ran.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now();

    Usage result;
    result.wallSeconds = std::chrono::duration<double>(end - start).count();
    // For user time 1.5 s and system time 0.25 s, the seconds add to 1 and the microseconds to
    // 750000, giving 1.75.
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakKilobytes = usage.ru_maxrss;
    // A child killed by a signal has no exit status and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

// Resolves relative paths against the benchmark executable's folder, not against the working
// directory.
QString besideUs(const QString &relativePath)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
}

} // namespace

QCommandLineOption importProgramOption()
{
    return QCommandLineOption(QStringLiteral("import"), QStringLiteral("vellora-import to measure."),
                              QStringLiteral("path"),
                              besideUs(QStringLiteral("../apps/vellora-import/vellora-import")));
}

QCommandLineOption serverProgramOption()
{
    return QCommandLineOption(QStringLiteral("server"), QStringLiteral("vellora-sample-server to use."),
                              QStringLiteral("path"),
                              besideUs(QStringLiteral("../apps/vellora-sample-server/vellora-sample-server")));
}

// For work folder W, the result is --unattended --server URL --settings W/settings --out W/out,
// followed by extra.
QStringList importArguments(const QString &serverUrl, const QString &workFolder, const QStringList &extra)
{
    const QDir work(workFolder);
    QStringList arguments{QStringLiteral("--unattended"), QStringLiteral("--server"), serverUrl,
                          QStringLiteral("--settings"), work.filePath(QStringLiteral("settings")),
                          QStringLiteral("--out"), work.filePath(QStringLiteral("out"))};
    return arguments + extra;
}

std::optional<Usage> measureImport(const QString &importProgram, const QString &serverUrl,
                                   const QString &workFolder, const QStringList &extra)
{
    // Created inside the work folder and passed as TMPDIR, so the downloads stay inside this run's
    // folder.
    const QString temporary = QDir(workFolder).filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(temporary))
        return std::nullopt;
    return measure(importProgram, importArguments(serverUrl, workFolder, extra),
                   {QStringLiteral("TMPDIR=") + temporary});
}

ServerProcess::ServerProcess(const QString &program, const QStringList &arguments)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    // The server's stderr passes through to ours, while stdout is kept for reading the URL.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    // Waits up to 30 s for the first output; m_url stays empty if the process did not start or
    // printed nothing.
    if (m_process.waitForStarted() && m_process.waitForReadyRead(30000))
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
}

void ServerProcess::stop()
{
    // Nothing to do if it never started or has already stopped, so the destructor may call stop
    // again safely.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // SIGTERM makes the server leave its event loop and write its request log; this waits up to 30
    // s for that.
    m_process.waitForFinished(30000);
}
