#pragma once

#include "LoadRound.h"

// Prints the medians of one round trip, their ratios and, next to the ratios
// they concern, the targets of fetching ahead: shown, never enforced.
// `connections`: the most the parallel floor opened.
void printRound(QTextStream &out, const Round &round, int connections);
