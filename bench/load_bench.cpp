// vellora-load-bench: times the whole unattended import over the sample
// server's synthetic set, fetching ahead and one request at a time, against
// two floors: the same requests made by curl one after the other over one
// kept-alive connection, and a few at a time over as many connections. Each
// round trip is measured in the same run, from plain loopback to a server
// holding every answer for a network's round trip.

#include "InstructionCount.h"
#include "LoadReport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The parsed command line: the load setup shared by every round, the round trips in the order
// given, and the favourites of the instruction count.
struct LoadOptions
{
    LoadSetup setup;
    QList<RoundTrip> trips;
    int countedFavorites = 0; // 0: no instruction count
};

// An option taking a whole number; its help names the default.
QCommandLineOption numberOption(const QString &name, const QString &description, int byDefault)
{
    // For "collections", "Collections" and 4, the help reads "Collections (default 4)." and an
    // absent option yields the string "4"; a value that is not a number reads as 0 through toInt.
    return QCommandLineOption(name, QStringLiteral("%1 (default %2).").arg(description).arg(byDefault),
                              QStringLiteral("n"), QString::number(byDefault));
}

// Nothing, after saying why, when an option is not usable.
std::optional<LoadOptions> parseOptions(const QCoreApplication &app, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times vellora-import --unattended over the sample server's synthetic set, fetching ahead and "
        "with --sequential, against curl making the same requests one after the other and in parallel, "
        "on loopback and with round-trip delays."));
    parser.addHelpOption();
    const QCommandLineOption favorites =
        numberOption(QStringLiteral("favorites"), QStringLiteral("Favourites of a round trip that names none"), 1000);
    const QCommandLineOption collections =
        numberOption(QStringLiteral("collections"), QStringLiteral("Collections"), 4);
    const QCommandLineOption delays(
        QStringLiteral("delays"),
        QStringLiteral("Round trips to measure, in ms, each with its favourites after a colon "
                       "(default 0,10,50:300)."),
        QStringLiteral("list"), QStringLiteral("0,10,50:300"));
    const QCommandLineOption connections =
        numberOption(QStringLiteral("connections"), QStringLiteral("Connections of the parallel floor"), 6);
    const QCommandLineOption repeat =
        numberOption(QStringLiteral("repeat"), QStringLiteral("Runs of each, in turns; medians are shown"), 3);
    const QCommandLineOption instructions = numberOption(
        QStringLiteral("instructions"),
        QStringLiteral("Favourites for the instruction count under callgrind, on loopback and with the longest "
                       "round trip; 0 skips it"),
        100);
    const QCommandLineOption importProgram = importProgramOption();
    const QCommandLineOption serverProgram = serverProgramOption();
    parser.addOptions(
        {favorites, collections, delays, connections, repeat, instructions, importProgram, serverProgram});
    parser.process(app);

    LoadOptions options;
    options.setup.serverProgram = parser.value(serverProgram);
    options.setup.importProgram = parser.value(importProgram);
    options.setup.collections = parser.value(collections).toInt();
    options.setup.connections = parser.value(connections).toInt();
    // Repeat is raised to at least one run instead of being rejected, unlike collections and
    // connections, which fail the check below when under 1.
    options.setup.repeat = qMax(1, parser.value(repeat).toInt());
    // Not checked here: zero or a negative count skips the instruction count in printInstructions.
    options.countedFavorites = parser.value(instructions).toInt();
    // --favorites only fills trips written without a colon. With the default "0,10,50:300" and
    // 1000, the trips are {0,1000}, {10,1000} and {50,300}.
    const auto trips = parseRoundTrips(parser.value(delays), parser.value(favorites).toInt());
    if (!trips || options.setup.collections < 1 || options.setup.connections < 1) {
        err << "Usage: --delays takes MS[:FAVOURITES],...; counts are whole numbers of at least 1." << Qt::endl;
        return std::nullopt;
    }
    options.trips = *trips;
    return options;
}

void printInstructions(QTextStream &out, const LoadOptions &options)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    // On success parseRoundTrips never returns an empty list, since splitting any text yields at
    // least one part, so the maximum here is always an element.
    const auto longest = std::max_element(options.trips.cbegin(), options.trips.cend(),
                                          [](const RoundTrip &a, const RoundTrip &b) { return a.delayMs < b.delayMs; });
    // Comparing needs a nonzero longest round trip to set against loopback; without valgrind on
    // the path the count is left out silently.
    if (options.countedFavorites <= 0 || longest->delayMs <= 0 || valgrind.isEmpty())
        return;
    // Both counts use the same favourites, so only the round trip differs between them; a failure
    // of either drops the whole section.
    const auto fast = countInstructions(valgrind, options.setup, {0, options.countedFavorites});
    const auto slow = countInstructions(valgrind, options.setup, {longest->delayMs, options.countedFavorites});
    if (!fast || !slow)
        return;
    // The change is relative to loopback: 1,000,000 instructions there and 1,020,000 at the
    // longest round trip print "+2.00 %".
    out << QStringLiteral("\ninstructions executed by the import of %1 favourites (callgrind)\n")
               .arg(options.countedFavorites)
        << QStringLiteral("  round trip 0 ms: %1\n").arg(*fast)
        << QStringLiteral("  round trip %1 ms: %2 (%3 %)\n")
               .arg(longest->delayMs)
               .arg(*slow)
               .arg(QString::asprintf("%+.2f", 100.0 * double(*slow - *fast) / double(*fast)))
        << Qt::flush;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    auto options = parseOptions(app, err);
    // Exit code 2 marks a usage problem or a missing tool, and 1 a round that failed while
    // running.
    if (!options)
        return 2;
    // Looked up before any round runs, so a missing curl stops the benchmark before any server or
    // import is started.
    options->setup.curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (options->setup.curl.isEmpty()) {
        err << "curl is needed for the floors." << Qt::endl;
        return 2;
    }

    out << "Import of the synthetic favourites in " << options->setup.collections
        << " collections (metadata, thumbnails, objects): fetching ahead and with --sequential, against curl "
           "making the requests of the sequential import.\n";
    for (const RoundTrip &trip : std::as_const(options->trips)) {
        // Rounds run in the order the delays were given; the first that fails ends the program and
        // skips the instruction count too.
        const auto round = runRound(options->setup, trip, err);
        if (!round)
            return 1;
        printRound(out, *round, options->setup.connections);
    }
    // Runs after all rounds, so its callgrind runs do not share the machine with the timed ones.
    printInstructions(out, *options);
    return 0;
}
