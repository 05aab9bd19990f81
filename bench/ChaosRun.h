#pragma once

#include "ChaosVerdict.h"
#include "ImportOutcome.h"
#include "ImportRun.h"

#include <QString>

#include <chrono>
#include <optional>

// The import against a chaos server, as the chaos benchmark and the chaos
// row of the tests run it: a vellora-sample-server process serving the
// generated set with --chaos SEED:RATE (a fresh one for every run, so that
// every run starts counting afresh), and vellora-import-time-unit fetching
// ahead or with --sequential, in a work folder of its own.
struct ChaosSetup
{
    QString serverProgram;
    QString importProgram; // one that reads VELLORA_TIME_UNIT_MS
    int favorites = 1000;
    int collections = 4;
    double rate = 0.1;
    int timeUnitMs = 20;
};

struct ChaosRun
{
    ImportRun::Result result;
    ImportOutcome outcome; // for the comparison of the two modes
    ChaosVerdict verdict;
};

struct ChaosRunOptions
{
    bool sequential = false;
    int interruptSignal = 0; // SIGINT or SIGTERM at `interruptAfter`; 0: none
    std::chrono::milliseconds interruptAfter{0};
    std::chrono::milliseconds guard{600000};
};

// One run; `rate` 0 is the fault-free run. Nothing when the server did not start.
std::optional<ChaosRun> runChaos(const ChaosSetup &setup, const ChaosPlan &plan, const ChaosRunOptions &options);
