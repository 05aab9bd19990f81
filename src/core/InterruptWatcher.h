#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT) into a flag and a Qt signal. The handler itself only
// sets an atomic flag and writes one byte to a pipe, which is all a signal
// handler may safely do; the pipe wakes the event loop, also while a request
// waits in its local loop. After the first Ctrl-C the default action is back,
// so a second one ends a process that no longer listens.
// One watcher at a time; it restores the previous handler when destroyed.
class InterruptWatcher : public QObject
{
    Q_OBJECT
public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

    // True from the moment the signal arrived, before the event loop saw it.
    bool isInterrupted() const;

signals:
    void interrupted();

private:
    void onPipeReadable();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous = {};
};
