/*
 * Turns one round's measured runs into a report: the medians of wall time, CPU time and peak
 * memory for the import and the sequential import, the median wall time of the two curl floors,
 * and four ratios of the import against them. Each ratio shows its target only where it applies:
 * the floor ratios only at the network round trip, the sequential-import wall ratio only at 0 ms,
 * the memory ratio always. printRound works the medians out once and hands them to printMeasured
 * and then printRatios.
 */
#include "LoadReport.h"

#include <algorithm>

namespace {

// What fetching ahead is meant to reach. The floors' targets concern a
// network's round trip, the wall time's plain loopback; memory every round trip.
constexpr int networkRoundTripMs = 50;
constexpr double sequentialFloorTarget = 0.3;
constexpr double parallelFloorTarget = 1.5;
constexpr double loopbackTarget = 1.0; // no slower than one request at a time
constexpr double peakMemoryTarget = 1.1;

struct Medians
{
    double wall = 0;
    double cpu = 0;
    double peakMegabytes = 0;
};

// Sorts its own copy and needs at least one value; an odd count takes the middle one, so [3, 1, 2]
// gives 2, and an even count averages the two middle ones, so [4, 1, 3, 2] gives (2 + 3) / 2 =
// 2.5.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Medians mediansOf(const QList<Usage> &runs)
{
    QList<double> wall, cpu, peak;
    for (const Usage &run : runs) {
        wall.append(run.wallSeconds);
        cpu.append(run.cpuSeconds);
        // Kilobytes to megabytes: 51200 KB shows as 50.0 MB.
        peak.append(double(run.peakKilobytes) / 1024.0);
    }
    return {median(wall), median(cpu), median(peak)};
}

QString usageLine(const QString &name, const Medians &medians)
{
    // The name is left-aligned in 18 columns and each number right-aligned in 8, so the values
    // line up under the header printMeasured writes.
    return QStringLiteral("  %1 %2 %3 %4\n")
        .arg(name, -18)
        .arg(medians.wall, 8, 'f', 3)
        .arg(medians.cpu, 8, 'f', 3)
        .arg(medians.peakMegabytes, 8, 'f', 1);
}

QString floorLine(const QString &name, double wall, const QString &note)
{
    return QStringLiteral("  %1 %2   %3\n").arg(name, -18).arg(wall, 8, 'f', 3).arg(note);
}

// A ratio, and the target it concerns where `applies`.
QString ratioLine(const QString &name, double ratio, bool applies, double target, const QString &where)
{
    // The ratio is met when it is at most the target: an import of 0.9 s against a sequential
    // floor of 3.0 s gives 0.300, which meets 0.30.
    QString line = QStringLiteral("  %1 %2").arg(name, -40).arg(ratio, 7, 'f', 3);
    if (applies)
        line += QStringLiteral("   target <= %1%2: %3")
                    .arg(target, 0, 'f', 2)
                    .arg(where)
                    .arg(ratio <= target ? QStringLiteral("met") : QStringLiteral("not met"));
    return line + u'\n';
}

// The floors are reported by their wall time alone; their CPU and memory medians are worked out
// but not used.
double wallMedian(const QList<Usage> &runs)
{
    return mediansOf(runs).wall;
}

void printMeasured(QTextStream &out, const Round &round, const Medians &import, const Medians &sequential,
                   int connections)
{
    // The run count is taken from the import list, which runTurn grows together with the other
    // three.
    const qsizetype runs = round.import.size();
    out << QStringLiteral("\nround trip %1 ms, %2 favourites, %3\n")
               .arg(round.trip.delayMs)
               .arg(round.trip.favorites)
               .arg(runs == 1 ? QStringLiteral("1 run") : QStringLiteral("medians of %1 runs").arg(runs))
        << QStringLiteral("  requests: %1 by the sequential import (and each floor), %2 by the import, "
                          "%3 of them beyond its (fetched ahead, not taken), %4 left unanswered\n")
               .arg(round.requests)
               .arg(round.importRequests)
               .arg(round.requestsNotTaken)
               .arg(round.requestsGivenUp)
        << QStringLiteral("  %1   wall s    CPU s  peak MB\n").arg(QString(), -18)
        << usageLine(QStringLiteral("import"), import)
        << usageLine(QStringLiteral("sequential import"), sequential)
        << floorLine(QStringLiteral("sequential floor"), wallMedian(round.sequentialFloor),
                     QStringLiteral("(curl, 1 connection)"))
        << floorLine(QStringLiteral("parallel floor"), wallMedian(round.parallelFloor),
                     QStringLiteral("(curl, up to %1 connections)").arg(connections));
}

void printRatios(QTextStream &out, const Round &round, const Medians &import, const Medians &sequential)
{
    // Only a round whose delay is exactly the network round trip gets the floor targets; every
    // other delay shows those ratios bare.
    const bool network = round.trip.delayMs == networkRoundTripMs;
    const QString atNetwork = QStringLiteral(" at %1 ms").arg(networkRoundTripMs);
    out << ratioLine(QStringLiteral("import / sequential floor (wall)"),
                     import.wall / wallMedian(round.sequentialFloor), network, sequentialFloorTarget, atNetwork)
        << ratioLine(QStringLiteral("import / parallel floor (wall)"), import.wall / wallMedian(round.parallelFloor),
                     network, parallelFloorTarget, atNetwork)
        << ratioLine(QStringLiteral("import / sequential import (wall)"), import.wall / sequential.wall,
                     round.trip.delayMs == 0, loopbackTarget, QStringLiteral(" at 0 ms"))
        << ratioLine(QStringLiteral("import / sequential import (peak memory)"),
                     import.peakMegabytes / sequential.peakMegabytes, true, peakMemoryTarget, QString());
}

} // namespace

void printRound(QTextStream &out, const Round &round, int connections)
{
    const Medians import = mediansOf(round.import);
    const Medians sequential = mediansOf(round.sequentialImport);
    printMeasured(out, round, import, sequential, connections);
    printRatios(out, round, import, sequential);
    out << Qt::flush;
}
