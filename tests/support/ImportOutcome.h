#pragma once

#include "ImportRun.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What a finished ImportRun left, read so that two runs against servers of
// their own into folders of their own compare: the server's host and the
// output folder read "<host>" and "<out>" in its lines and its manifest.
struct ImportOutcome
{
    int exitCode = -1;
    QStringList messages;
    QString output;
    QMap<QString, QByteArray> files; // every file below the output folder, by relative path
    QStringList requests;            // the targets of the attempts the server answered, sorted

    static ImportOutcome read(const ImportRun::Result &run, const QString &serverUrl, const QString &out,
                              QStringList requests);
};

// How the run fetching ahead differs from the one with --sequential, a line
// a difference: exit status, messages, output, files (manifest.json
// included), and any address the server answered for more attempts in it
// (RequestLog::answeredAttemptsOf). None when they are equal.
QStringList differencesBetween(const ImportOutcome &ahead, const ImportOutcome &sequential);
