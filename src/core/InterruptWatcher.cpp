/*
 * Installs a SIGINT handler that sets a file-scope flag and writes one byte to a non-blocking
 * pipe. A socket notifier on the pipe's read end drains it in the event loop and emits
 * interrupted(). The state is held in sig_atomic_t globals because the handler cannot reach the
 * object.
 */
#include "core/InterruptWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_wakeFd = -1;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
    if (g_wakeFd >= 0) {
        const char byte = 'i';
        [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &byte, 1);
    }
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent)
    : QObject(parent)
{
    g_interrupted = 0;
    // If the pipe cannot be made, the handler still sets the flag, but nothing wakes the event
    // loop.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
    } else {
        g_wakeFd = m_pipe[1];
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatcher::onPipeReadable);
    }

    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &m_previous);
}

InterruptWatcher::~InterruptWatcher()
{
    // Restores the previous handler before clearing g_wakeFd and closing the pipe.
    sigaction(SIGINT, &m_previous, nullptr);
    g_wakeFd = -1;
    delete m_notifier;
    for (int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool InterruptWatcher::isInterrupted() const
{
    return g_interrupted != 0;
}

void InterruptWatcher::onPipeReadable()
{
    char buffer[16];
    // Drains every pending byte: the non-blocking read returns -1 once the pipe is empty instead
    // of waiting. Several presses buffered together therefore give one emission.
    while (::read(m_pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit interrupted();
}
