#pragma once

#include <csignal>

// Turns Ctrl-C (SIGINT) into a flag that the progress display reads between
// two favourites, as it reads the dialog's Cancel. The handler only sets the
// flag, which is all a signal handler may safely do. After the first Ctrl-C
// the default action is back, so a second one ends a process that no longer
// listens. One watcher at a time; it restores the previous handler when
// destroyed.
class InterruptWatcher
{
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    bool isInterrupted() const;

private:
    struct sigaction m_previous = {};
};
