/*
 * Catches SIGINT and SIGTERM with a handler that only sets a flag and writes a byte into a
 * non-blocking pipe. A socket notifier on the pipe's read end turns that byte into the
 * interrupted() signal inside the event loop. The destructor gives the signals back their previous
 * handlers or ignores them.
 */
#include "InterruptWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_wakeUpFd = -1;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
    // errno is saved and put back because write may change it under the code that the signal
    // interrupted.
    const int saved = errno;
    if (g_wakeUpFd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up: nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(g_wakeUpFd, &byte, 1);
    }
    errno = saved;
}

} // namespace

InterruptWatcher::InterruptWatcher(Afterwards afterwards)
    : m_afterwards(afterwards)
{
    g_interrupted = 0;
    // Non-blocking, so a full pipe neither stalls the handler nor blocks the drain loop; if pipe2
    // fails, only the flag works and interrupted() is never emitted.
    if (::pipe2(m_wakeUp, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeUpFd = m_wakeUp[1];
        m_notifier = new QSocketNotifier(m_wakeUp[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatcher::onWakeUp);
    }
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previousInterrupt);
    sigaction(SIGTERM, &action, &m_previousTerminate);
}

InterruptWatcher::~InterruptWatcher()
{
    // Each signal goes from our handler straight to its next action: there
    // is no moment in between when the default action could end the process.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool restore = m_afterwards == Afterwards::RestorePrevious;
    sigaction(SIGINT, restore ? &m_previousInterrupt : &ignore, nullptr);
    sigaction(SIGTERM, restore ? &m_previousTerminate : &ignore, nullptr);
    // Cleared before the pipe is closed, so a late signal writes nowhere instead of into a closed
    // or reused descriptor.
    g_wakeUpFd = -1;
    delete m_notifier;
    for (const int fd : m_wakeUp) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool InterruptWatcher::isInterrupted() const
{
    return g_interrupted != 0;
}

void InterruptWatcher::onWakeUp()
{
    char bytes[64];
    // Reads until the pipe is empty, so several signals that arrive together give one emission.
    while (::read(m_wakeUp[0], bytes, sizeof bytes) > 0) {
    }
    emit interrupted();
}
