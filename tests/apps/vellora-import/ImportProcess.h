#pragma once

#include "ServerThread.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <unistd.h>

// vellora-import run as a program by a test, in a work folder of the test's
// own: its home, its configuration and its temporary directory (where the
// working folders are made, <work>/tmp) lie inside. The test's servers go on
// serving while it waits, so it may act on them meanwhile.
class ImportProcess
{
public:
    // A guard against a hang only: every run ends long before.
    static constexpr int kGuardMilliseconds = 120000;

    explicit ImportProcess(const QString &work)
    {
        QDir().mkpath(temporaryDirectoryOf(work));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work + QStringLiteral("/home/.config"));
        env.insert(QStringLiteral("TMPDIR"), temporaryDirectoryOf(work));
        env.insert(QStringLiteral("VELLORA_SAMPLE_DATA"), ServerThread::sampleDataRoot());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(work);
    }

    // The temporary directory of the runs in `work`.
    static QString temporaryDirectoryOf(const QString &work) { return work + QStringLiteral("/tmp"); }
    // The user's private folder in it, which holds a folder per run.
    static QString userFolderOf(const QString &work)
    {
        return temporaryDirectoryOf(work) + QStringLiteral("/vellora-%1").arg(::getuid());
    }

    void start(const QStringList &arguments) { m_process.start(QStringLiteral(VELLORA_IMPORT_EXE), arguments); }

    // Waits in an event loop until the program has ended; false when the guard ran out.
    bool waitForEnd()
    {
        if (m_process.state() != QProcess::NotRunning) {
            QEventLoop loop;
            QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(kGuardMilliseconds, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (m_process.state() != QProcess::NotRunning)
            return false;
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return true;
    }

    // Starts and waits.
    bool run(const QStringList &arguments)
    {
        start(arguments);
        return m_process.waitForStarted() && waitForEnd();
    }

    // The exit status; -1 when the program did not end by itself (a signal ended it).
    int exitCode() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
            ? m_process.exitCode()
            : -1;
    }
    QString out() const { return m_out; }
    QString err() const { return m_err; }
    pid_t pid() const { return pid_t(m_process.processId()); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_out;
    QString m_err;
};
