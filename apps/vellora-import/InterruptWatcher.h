#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT) and SIGTERM into a flag that the progress display
// reads between two favourites, as it reads the dialog's Cancel, and into
// the signal interrupted(), which the event loop delivers at once, also
// while a request waits, so that the request can be abandoned. The handler
// only sets the flag and writes a byte into a pipe, which is all a signal
// handler may safely do. After the first signal the default action is back,
// so a second one ends a process that no longer listens. One watcher at a
// time, made after the application object; it restores the previous
// handlers when destroyed.
class InterruptWatcher : public QObject
{
    Q_OBJECT
public:
    InterruptWatcher();
    ~InterruptWatcher() override;
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    bool isInterrupted() const;

signals:
    void interrupted();

private:
    void onWakeUp();

    struct sigaction m_previousInterrupt = {};
    struct sigaction m_previousTerminate = {};
    int m_wakeUp[2] = {-1, -1}; // the pipe: read end, write end
    QSocketNotifier *m_notifier = nullptr;
};
