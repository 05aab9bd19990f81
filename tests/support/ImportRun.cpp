/*
 * Runs the import program as a child process and records how it ended. Before fork, the arguments
 * and an environment are built; the environment points HOME, XDG_CONFIG_HOME and TMPDIR into the
 * work folder. The child changes to the work folder and execs, and the parent reads its stdout and
 * stderr through nonblocking pipes. A poll loop also watches a pidfd, sends the optional interrupt
 * signal once, and sends SIGKILL at the guard. Afterwards wait4 reaps the child for its exit
 * status and peak memory, and the timings are filled in.
 */
#include "ImportRun.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Strings for execve, made before fork: the child may only call what is
// safe between fork and exec.
struct CStrings
{
    // Pointers are taken only after every string is stored. The list ends with a null pointer, as
    // execve requires. storage must outlive any use of data().
    explicit CStrings(const QStringList &strings)
    {
        for (const QString &string : strings)
            storage.push_back(QFile::encodeName(string));
        for (QByteArray &string : storage)
            pointers.push_back(string.data());
        pointers.push_back(nullptr);
    }
    char **data() { return pointers.data(); }

    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};

// Reads what a pipe holds now; false once it is closed.
bool readAvailable(int fd, QByteArray &into)
{
    // Drains the pipe completely. EAGAIN means it is still open but empty now and gives true; end
    // of file (0) or any other error gives false.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && errno == EAGAIN;
    }
}

int millisecondsUntil(Clock::time_point moment)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()).count();
    // Clamped so poll never gets a negative timeout and never waits more than a minute before the
    // loop checks the deadlines again.
    return int(std::clamp<qint64>(left, 0, 60000));
}

} // namespace

ImportRun::ImportRun(QString program, QString work)
    : m_program(std::move(program)), m_work(std::move(work))
{
    // Creates the folder TMPDIR will point at.
    QDir().mkpath(temporaryDirectoryOf(m_work));
}

QString ImportRun::settingsFolder() const
{
    return m_work + QStringLiteral("/settings");
}

QString ImportRun::temporaryDirectoryOf(const QString &work)
{
    return work + QStringLiteral("/tmp");
}

QString ImportRun::userFolderOf(const QString &work)
{
    // For uid 1000 this is "<work>/tmp/vellora-1000".
    return temporaryDirectoryOf(work) + QStringLiteral("/vellora-%1").arg(::getuid());
}

QStringList ImportRun::environmentOf(const QString &work)
{
    return {QStringLiteral("HOME=") + work + QStringLiteral("/home"),
            QStringLiteral("XDG_CONFIG_HOME=") + work + QStringLiteral("/home/.config"),
            QStringLiteral("TMPDIR=") + temporaryDirectoryOf(work)};
}

ImportRun::Result ImportRun::run(const Options &options) const
{
    QStringList arguments{m_program, QStringLiteral("--unattended"), QStringLiteral("--server"), options.server,
                          QStringLiteral("--settings"), settingsFolder(), QStringLiteral("--out"), options.out};
    if (options.sequential)
        arguments << QStringLiteral("--sequential");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList ours = environmentOf(m_work);
    // A time unit of zero or less leaves the variable unset.
    if (options.timeUnitMs > 0)
        ours << QStringLiteral("VELLORA_TIME_UNIT_MS=%1").arg(options.timeUnitMs);
    for (const QString &variable : std::as_const(ours)) {
        // Splits at the first '=', so a value may itself contain '='.
        const qsizetype equals = variable.indexOf(u'=');
        environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    // Built in the parent because the child does nothing but dup2, chdir, execve and _exit.
    CStrings argv(arguments);
    CStrings envp(environment.toStringList());
    const QByteArray workFolder = QFile::encodeName(m_work);

    Result result;
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC closes the original pipe ends at exec; the copies dup2 puts on stdout and stderr
    // do not have it, so they stay open in the program.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    // A failing chdir or execve makes the child exit with 127, which shows as exitCode 127.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        if (::chdir(workFolder.constData()) == 0)
            ::execve(argv.data()[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // fork failed, so started stays false.
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    // Nonblocking, so readAvailable stops at EAGAIN instead of hanging.
    result.started = true;
    ::fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    // Readable once the process has ended, whoever else holds its pipes.
    // (Linux 5.3 and later; without it the run is waited for unguarded.)
    const int ended = int(::syscall(SYS_pidfd_open, pid, 0));

    const Clock::time_point guard = start + options.guard;
    const Clock::time_point interruptAt = start + options.interruptAfter;
    std::optional<Clock::time_point> interruptedAt;
    QByteArray out;
    QByteArray err;
    bool outOpen = true;
    bool errOpen = true;
    bool running = true;
    Clock::time_point end;
    while (running) {
        // The interrupt is sent at most once; until then the next wake-up is the earlier of the
        // interrupt time and the guard.
        const bool interruptDue = options.interruptSignal != 0 && !interruptedAt;
        const Clock::time_point next = interruptDue ? qMin(interruptAt, guard) : guard;
        // poll ignores negative descriptors, so closed pipes and a failed pidfd are not watched.
        pollfd watched[3] = {{ended, POLLIN, 0}, {outOpen ? outPipe[0] : -1, POLLIN, 0},
                             {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        // Once killed, it ends at once.
        const int timeout = result.killedAtGuard ? -1 : millisecondsUntil(next);
        // An interrupted poll just goes round the loop again.
        if (::poll(watched, 3, timeout) < 0 && errno != EINTR)
            break;
        if (watched[1].revents)
            outOpen = readAvailable(outPipe[0], out);
        if (watched[2].revents)
            errOpen = readAvailable(errPipe[0], err);
        // Without a pidfd the loop ends after the first poll, and wait4 below then blocks with no
        // guard.
        if (watched[0].revents || ended < 0) {
            end = Clock::now();
            running = false;
        } else if (!result.killedAtGuard && Clock::now() >= guard) {
            ::kill(pid, SIGKILL);
            // From here the timeout is -1 and poll waits on the pidfd.
            result.killedAtGuard = true;
        } else if (interruptDue && Clock::now() >= interruptAt) {
            ::kill(pid, options.interruptSignal);
            interruptedAt = Clock::now();
        }
    }
    // wait4 reaps the child and fills rusage with its peak memory.
    int status = 0;
    rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    if (running) // the pidfd failed: the end is now
        end = Clock::now();
    // What the process wrote before it ended; a child of its own that keeps
    // the pipes open adds nothing more.
    readAvailable(outPipe[0], out);
    readAvailable(errPipe[0], err);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (ended >= 0)
        ::close(ended);

    // -1 when a signal ended it; signal is 0 when it exited normally.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.wallSeconds = std::chrono::duration<double>(end - start).count();
    // Linux reports ru_maxrss in kilobytes.
    result.peakKilobytes = usage.ru_maxrss;
    if (interruptedAt)
        result.secondsAfterInterrupt = std::chrono::duration<double>(end - *interruptedAt).count();
    result.output = QString::fromUtf8(out);
    // Empty lines are skipped, and stderr lines starting with '[' are left out of messages.
    for (const QString &line : QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u'['))
            result.messages << line;
    }
    return result;
}
