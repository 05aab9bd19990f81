#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// vellora-import run unattended as a process, as a host runs it, in a work
// folder of its own: its home, its configuration, its settings and its
// temporary directory (where the working folders are made) lie inside. The
// fault matrix, the comparison of fetching ahead with --sequential, the chaos
// row and the chaos benchmark run it so. A run is measured (wall time, peak
// memory), may be interrupted by a signal at a chosen moment, and is killed
// at its guard at the latest. Waiting blocks the calling thread: the servers
// run on threads or in processes of their own.
class ImportRun
{
public:
    struct Options
    {
        QString server;          // --server
        QString out;             // --out
        bool sequential = false; // --sequential
        // VELLORA_TIME_UNIT_MS for a program that reads it
        // (vellora-import-time-unit); 0: the program's own second.
        int timeUnitMs = 0;
        // A signal (SIGINT, SIGTERM) sent this long after the start; 0: none.
        int interruptSignal = 0;
        std::chrono::milliseconds interruptAfter{0};
        // A guard against a hang only: the run is killed when it lasts longer.
        std::chrono::milliseconds guard{120000};
    };

    struct Result
    {
        bool started = false;
        bool killedAtGuard = false;
        int exitCode = -1;    // -1: a signal ended it
        int signal = 0;       // the signal that ended it, if one did
        QStringList messages; // the lines on standard error but the progress bar's
        QString output;       // standard output
        double wallSeconds = 0;
        long peakKilobytes = 0; // the kernel's count of its peak resident memory
        // From the interrupt to the end, when the interrupt was sent before
        // the run ended by itself.
        std::optional<double> secondsAfterInterrupt;
    };

    // Makes the temporary directory in `work`.
    ImportRun(QString program, QString work);

    Result run(const Options &options) const;

    QString work() const { return m_work; }
    // The settings folder of the runs (--settings).
    QString settingsFolder() const;

    // The temporary directory of the runs in `work`.
    static QString temporaryDirectoryOf(const QString &work);
    // The user's private folder in it, which holds a folder per run.
    static QString userFolderOf(const QString &work);
    // HOME, XDG_CONFIG_HOME and TMPDIR inside `work`, as "NAME=value".
    static QStringList environmentOf(const QString &work);

private:
    QString m_program;
    QString m_work;
};
