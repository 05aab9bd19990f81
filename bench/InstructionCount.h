#pragma once

#include "LoadRound.h"

// Instructions the import executes, counted by callgrind: the same for the
// same work whatever the machine is doing, so a wait that costs no work
// shows as no difference between a fast and a slow server.
std::optional<qint64> countInstructions(const QString &valgrind, const LoadSetup &setup, const RoundTrip &trip);
