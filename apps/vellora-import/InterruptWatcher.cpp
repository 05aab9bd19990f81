#include "InterruptWatcher.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    g_interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &m_previous);
}

InterruptWatcher::~InterruptWatcher()
{
    sigaction(SIGINT, &m_previous, nullptr);
}

bool InterruptWatcher::isInterrupted() const
{
    return g_interrupted != 0;
}
