#pragma once

#include "Chaos.h"
#include "Fault.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The options of the vellora-sample-server program.
struct ServerOptions
{
    QString root;              // data folder; empty: the bundled data set
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;          // 0: any free port
    int syntheticFavorites = -1; // >= 0: serve a generated set instead of a folder
    int syntheticCollections = 4;
    int delayAllMs = 0;
    QString requestLogFile;    // written when the server stops; empty: none
    QList<std::pair<QString, Fault>> faults;
    QList<std::pair<qint64, Fault>> connectionFaults; // by the connection's number, from 1
    std::optional<ChaosPlan> chaos;
};

struct ServerCommandLine
{
    ServerOptions options;
    bool helpRequested = false;
    QString error; // set when the arguments are not usable
    QString helpText;
};

// Reads the program's arguments (the first one is the program name).
ServerCommandLine parseServerCommandLine(const QStringList &arguments);
