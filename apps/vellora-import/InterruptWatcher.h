#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT) and SIGTERM into a flag that the progress display
// reads between two favourites, as it reads the dialog's Cancel, and into
// the signal interrupted(), which the event loop delivers at once, also
// while a request waits, so that the request can be abandoned. The handler
// only sets the flag and writes a byte into a pipe, which is all a signal
// handler may safely do.
//
// A repeated signal is caught like the first (and announced again): the run
// is stopping already, and a signal's default action would end the process
// before it has removed its files. One watcher at a time, made after the
// application object; when it is destroyed, the signals get back the
// handlers they had before, or are ignored from then on.
class InterruptWatcher : public QObject
{
    Q_OBJECT
public:
    enum class Afterwards {
        RestorePrevious,
        Ignore, // the run is over: an interrupt while the program exits finds nothing to stop
    };

    explicit InterruptWatcher(Afterwards afterwards = Afterwards::RestorePrevious);
    ~InterruptWatcher() override;
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    bool isInterrupted() const;

signals:
    void interrupted();

private:
    void onWakeUp();

    Afterwards m_afterwards;
    struct sigaction m_previousInterrupt = {};
    struct sigaction m_previousTerminate = {};
    int m_wakeUp[2] = {-1, -1}; // the pipe: read end, write end
    QSocketNotifier *m_notifier = nullptr;
};
