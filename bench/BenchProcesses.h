#pragma once

#include <QCommandLineOption>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// What the benchmarks run: a program measured from start to end, and the
// sample server as a process of its own.

struct Usage
{
    double wallSeconds = 0;
    double cpuSeconds = 0; // user + system
    long peakKilobytes = 0;
    int exitCode = -1;
};

// Runs a program to its end, its output silenced, and reads what the kernel
// counted for it. `environment` entries ("NAME=value") are added to ours.
std::optional<Usage> measure(const QString &program, const QStringList &arguments,
                             const QStringList &environment = {});

// --import and --server: the programs a benchmark runs, by default those
// built beside it.
QCommandLineOption importProgramOption();
QCommandLineOption serverProgramOption();

// The arguments of vellora-import --unattended against `serverUrl`, its
// settings and output in `workFolder`; `extra` added.
QStringList importArguments(const QString &serverUrl, const QString &workFolder, const QStringList &extra = {});

// Runs vellora-import as on a machine where nothing was imported yet: settings,
// output and temporary folder (where the downloads go) of its own in `workFolder`.
std::optional<Usage> measureImport(const QString &importProgram, const QString &serverUrl,
                                   const QString &workFolder, const QStringList &extra = {});

// A sample server process; stopped by SIGTERM, after which its request log
// (if one was asked for) is complete.
class ServerProcess
{
public:
    ServerProcess(const QString &program, const QStringList &arguments);
    ~ServerProcess() { stop(); }

    QString url() const { return m_url; } // empty when it did not start
    void stop();

private:
    QProcess m_process;
    QString m_url;
};
