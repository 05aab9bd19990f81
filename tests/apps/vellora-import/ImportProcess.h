#pragma once

#include "ImportRun.h"
#include "ServerThread.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

// vellora-import run as a program by a test, in a work folder of the test's
// own, as ImportRun lays it out: its home, its configuration and its
// temporary directory (where the working folders are made, <work>/tmp) lie
// inside. It waits in an event loop: the test's servers on its own thread go
// on serving, and the test may act on them meanwhile (ImportRun, which
// blocks, serves the tests that only wait).
class ImportProcess
{
public:
    // A guard against a hang only: every run ends long before.
    static constexpr int kGuardMilliseconds = 120000;

    explicit ImportProcess(const QString &work)
    {
        QDir().mkpath(temporaryDirectoryOf(work));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : ImportRun::environmentOf(work)) {
            const qsizetype equals = variable.indexOf(u'=');
            env.insert(variable.left(equals), variable.mid(equals + 1));
        }
        env.insert(QStringLiteral("VELLORA_SAMPLE_DATA"), ServerThread::sampleDataRoot());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(work);
    }

    static QString temporaryDirectoryOf(const QString &work) { return ImportRun::temporaryDirectoryOf(work); }
    static QString userFolderOf(const QString &work) { return ImportRun::userFolderOf(work); }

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
