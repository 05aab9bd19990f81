#pragma once

#include "Chaos.h"
#include "ImportRun.h"
#include "RequestLog.h"

#include <QHash>
#include <QString>
#include <QStringList>

// What one run of the import against a chaos server (the generated set of
// `favorites` over `collections`) must hold, judged from what it left and
// from the server's request log, which says what each request got (the
// attempt the server drew its fault for, and whether it answered):
// - nothing wrong: every object written has exactly the bytes of an answer
//   its address got that a download keeps (its last answer, or of two
//   requests made for one answer fetched ahead, the one that ended first:
//   the comparison with --sequential tells the rest); every
//   title is its record's; the manifest has every favourite in the host's
//   order; the exit status and the count of objects announced missing agree
//   with the manifest's nulls; a run that wrote nothing says so and exits
//   with 1; nothing is left outside --out (leftovers);
// - nothing lost: an object whose address got a whole answer on some attempt
//   is written; a record whose description and field configuration came
//   whole has its title; a run ends without writing only when its favourites
//   page or a catalogue was not answered whole.
// A run interrupted by SIGINT or SIGTERM before it had written must have
// written nothing, left nothing, and exited with 1 (or been ended by the
// signal, when it came before the program had set up its handling); one that
// had written by then is judged as any other. A run killed at its guard has
// hung, and is not judged.
struct ChaosVerdict
{
    QStringList wrong; // a line a finding
    QStringList lost;  // a line an item (or the whole run)
    QStringList leftovers; // files left outside --out and the settings
    int written = 0;   // items with an object file
    int missing = 0;   // items whose file is null
    qsizetype requests = 0;
    qsizetype unanswered = 0; // requests whose client left before the server answered
    int timeOuts = 0;    // requests answered silently or by a trickle: each lasts a time-out
    qint64 delayMilliseconds = 0; // the delays of the requests answered late, but in time
    // What each request of a target got, in arrival order ("no fault",
    // "reset mid-body", "unanswered", ...): for reports.
    QHash<QString, QStringList> answers;

    static ChaosVerdict judge(const ChaosPlan &plan, int favorites, int collections, const ImportRun::Result &run,
                              const QString &work, const QString &out, const QList<LoggedRequest> &requestLog);
};

// How many requests of a run will be silent or trickle, as far as the plan
// tells before it: every address of the generated set asked until it draws
// an answer the client keeps, four times at the most. It sets a run's guard.
int plannedTimeOuts(const ChaosPlan &plan, int favorites, int collections);

// What a run left outside its output folder and its settings: files in the
// work folder, the temporary directory or the user's private folder in it,
// a hidden folder next to the output folder.
QStringList leftoversOf(const QString &work, const QString &out);
