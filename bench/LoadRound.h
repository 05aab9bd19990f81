#pragma once

#include "BenchProcesses.h"
#include "RoundTrips.h"

#include <QTextStream>

struct LoadSetup
{
    QString serverProgram;
    QString importProgram;
    QString curl;
    int collections = 4;
    int connections = 6; // of the parallel floor
    int repeat = 3;      // turns of the four runs
};

// Every run of one round trip, in the order measured.
struct Round
{
    RoundTrip trip;
    QList<Usage> import;           // fetching ahead
    QList<Usage> sequentialImport; // --sequential: one request at a time
    QList<Usage> sequentialFloor;
    QList<Usage> parallelFloor;
    qsizetype requests = 0;       // made by the sequential import, and so by both floors
    qsizetype importRequests = 0; // made by the import fetching ahead
    // Requests of the import beyond the sequential import's for the same
    // address: answers fetched ahead that the course did not take, because
    // it fetched them otherwise (another time-out, another text limit).
    qsizetype requestsNotTaken = 0;
    // Requests of the import the server never answered: of a request ahead
    // that seemed swallowed and was asked again beside it, the one that
    // ended last.
    qsizetype requestsGivenUp = 0;
};

// The sample server serving the synthetic set of `trip`, every answer held for
// its round trip; the request log is written to `logFile` unless it is empty.
QStringList syntheticServerArguments(const RoundTrip &trip, int collections, const QString &logFile = {});

// The four runs in turns, each against a fresh server, so that a change in the
// machine's load touches all of them. The floors make the requests the
// sequential import of the same turn made.
std::optional<Round> runRound(const LoadSetup &setup, const RoundTrip &trip, QTextStream &err);
