// vellora-load-bench: times the whole unattended import over the sample
// server's synthetic set against a floor: the same sequence of HTTP requests
// made by one curl process over a kept-alive connection. Each figure is
// measured in the same run, once on plain loopback and once with the server
// holding every answer for a network's round trip.

#include "BenchProcesses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

// The sample server serving the synthetic set, with every answer held for a round trip.
QStringList serverArguments(int favorites, int collections, int delayMs, const QString &logFile)
{
    return {QStringLiteral("--synthetic"), QString::number(favorites), QStringLiteral("--collections"),
            QString::number(collections), QStringLiteral("--delay-all"), QString::number(delayMs),
            QStringLiteral("--request-log"), logFile};
}

QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// One curl process, every URL on its kept-alive connection, bodies discarded.
bool writeCurlConfig(const QString &fileName, const QString &baseUrl, const QStringList &targets)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &target : targets) {
        QString url = baseUrl + target;
        url.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        file.write("url = \"" + url.toUtf8() + "\"\noutput = \"/dev/null\"\n");
    }
    return true;
}

struct Round
{
    QList<Usage> course;
    QList<Usage> floor;
    qsizetype requests = 0;
};

// The middle value of one figure over the repetitions.
double median(const QList<Usage> &runs, double Usage::*figure)
{
    QList<double> values;
    for (const Usage &run : runs)
        values.append(run.*figure);
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<Usage> runImport(const QString &serverProgram, const QString &importProgram, int favorites,
                               int collections, int delayMs, const QString &log, QTextStream &err)
{
    QTemporaryDir work;
    ServerProcess server(serverProgram, serverArguments(favorites, collections, delayMs, log));
    if (server.url().isEmpty()) {
        err << "The sample server did not start." << Qt::endl;
        return std::nullopt;
    }
    // A temporary folder of its own, as on a machine where nothing was imported yet.
    const QString temporary = work.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const auto course = measure(importProgram, {QStringLiteral("--unattended"), QStringLiteral("--server"),
                                                server.url(), QStringLiteral("--settings"),
                                                work.filePath(QStringLiteral("settings")), QStringLiteral("--out"),
                                                work.filePath(QStringLiteral("out"))});
    qunsetenv("TMPDIR");
    if (!course || course->exitCode != 0) {
        err << "vellora-import failed (exit " << (course ? course->exitCode : -1) << ")." << Qt::endl;
        return std::nullopt;
    }
    return course;
}

std::optional<Usage> runFloor(const QString &serverProgram, const QString &curl, int favorites, int collections,
                              int delayMs, const QStringList &targets, QTextStream &err)
{
    QTemporaryDir work;
    ServerProcess server(serverProgram,
                         serverArguments(favorites, collections, delayMs, work.filePath(QStringLiteral("floor.log"))));
    const QString config = work.filePath(QStringLiteral("curl.config"));
    if (server.url().isEmpty() || !writeCurlConfig(config, server.url(), targets)) {
        err << "Could not prepare the curl run." << Qt::endl;
        return std::nullopt;
    }
    const auto floor = measure(curl, {QStringLiteral("--silent"), QStringLiteral("--globoff"),
                                      QStringLiteral("--path-as-is"), QStringLiteral("--config"), config});
    if (!floor || floor->exitCode != 0) {
        err << "curl failed (exit " << (floor ? floor->exitCode : -1) << ")." << Qt::endl;
        return std::nullopt;
    }
    return floor;
}

// Import and floor in turns, so that a change in the machine's load touches both.
std::optional<Round> runRound(const QString &serverProgram, const QString &importProgram, const QString &curl,
                              int favorites, int collections, int delayMs, int repeat, QTextStream &err)
{
    QTemporaryDir work;
    Round round;
    for (int i = 0; i < repeat; ++i) {
        const QString log = work.filePath(QStringLiteral("requests-%1.log").arg(i));
        const auto course = runImport(serverProgram, importProgram, favorites, collections, delayMs, log, err);
        if (!course)
            return std::nullopt;
        const QStringList targets = readLines(log);
        const auto floor = runFloor(serverProgram, curl, favorites, collections, delayMs, targets, err);
        if (!floor)
            return std::nullopt;
        round.course.append(*course);
        round.floor.append(*floor);
        round.requests = targets.size();
    }
    return round;
}

// Instructions the import executes, counted by callgrind: the same for the
// same work whatever the machine is doing, so a wait that costs no work
// shows as no difference between a fast and a slow server.
std::optional<qint64> countInstructions(const QString &valgrind, const QString &serverProgram,
                                        const QString &importProgram, int favorites, int collections, int delayMs)
{
    QTemporaryDir work;
    ServerProcess server(serverProgram,
                         serverArguments(favorites, collections, delayMs, work.filePath(QStringLiteral("log"))));
    if (server.url().isEmpty())
        return std::nullopt;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), work.path());
    run.setProcessEnvironment(environment);
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start(valgrind, {QStringLiteral("--tool=callgrind"),
                         QStringLiteral("--callgrind-out-file=") + work.filePath(QStringLiteral("callgrind.out")),
                         importProgram, QStringLiteral("--unattended"), QStringLiteral("--server"), server.url(),
                         QStringLiteral("--settings"), work.filePath(QStringLiteral("settings")),
                         QStringLiteral("--out"), work.filePath(QStringLiteral("out"))});
    if (!run.waitForFinished(-1) || run.exitCode() != 0)
        return std::nullopt;
    const QString log = QString::fromLocal8Bit(run.readAllStandardError());
    const qsizetype at = log.indexOf(QStringLiteral("Collected :"));
    if (at < 0)
        return std::nullopt;
    return log.mid(at + 11).section(u'\n', 0, 0).trimmed().toLongLong();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString binDir = QCoreApplication::applicationDirPath();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times vellora-import --unattended over the sample server's synthetic set against one curl "
        "process making the same requests, on loopback and with a round-trip delay."));
    parser.addHelpOption();
    const QCommandLineOption favorites(QStringLiteral("favorites"), QStringLiteral("Favourites (default 1000)."),
                                       QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption collections(QStringLiteral("collections"), QStringLiteral("Collections (default 4)."),
                                         QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption delays(QStringLiteral("delays"),
                                    QStringLiteral("Round trips to measure, in ms (default 0,10)."),
                                    QStringLiteral("list"), QStringLiteral("0,10"));
    const QCommandLineOption importProgram(
        QStringLiteral("import"), QStringLiteral("vellora-import to measure."), QStringLiteral("path"),
        QDir(binDir).filePath(QStringLiteral("../apps/vellora-import/vellora-import")));
    const QCommandLineOption serverProgram(
        QStringLiteral("server"), QStringLiteral("vellora-sample-server to use."), QStringLiteral("path"),
        QDir(binDir).filePath(QStringLiteral("../apps/vellora-sample-server/vellora-sample-server")));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Runs of each, in turns; medians are shown (default 3)."),
                                    QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption instructions(
        QStringLiteral("instructions"),
        QStringLiteral("Favourites for the instruction count under callgrind, on loopback and with the "
                       "longest round trip (default 100; 0 skips it)."),
        QStringLiteral("n"), QStringLiteral("100"));
    parser.addOptions({favorites, collections, delays, repeat, instructions, importProgram, serverProgram});
    parser.process(app);

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        err << "curl is needed for the floor." << Qt::endl;
        return 2;
    }
    const int favoriteCount = parser.value(favorites).toInt();
    const int collectionCount = parser.value(collections).toInt();
    QList<int> roundTrips;
    for (const QString &delayText : parser.value(delays).split(u','))
        roundTrips.append(delayText.toInt());

    out << "Import of " << favoriteCount << " favourites in " << collectionCount
        << " collections (metadata, thumbnails, objects), against curl making the same requests.\n";
    for (const int delayMs : roundTrips) {
        const auto round = runRound(parser.value(serverProgram), parser.value(importProgram), curl, favoriteCount,
                                    collectionCount, delayMs, qMax(1, parser.value(repeat).toInt()), err);
        if (!round)
            return 1;
        const double importWall = median(round->course, &Usage::wallSeconds);
        const double importCpu = median(round->course, &Usage::cpuSeconds);
        const double floorWall = median(round->floor, &Usage::wallSeconds);
        long peak = 0;
        for (const Usage &run : round->course)
            peak = qMax(peak, run.peakKilobytes);
        out << QStringLiteral("\nround trip %1 ms, %2 requests, medians of %3 runs\n")
                   .arg(delayMs)
                   .arg(round->requests)
                   .arg(round->course.size())
            << QStringLiteral("  vellora-import: %1 s wall, %2 s CPU, peak memory %3 MB\n")
                   .arg(importWall, 0, 'f', 3)
                   .arg(importCpu, 0, 'f', 3)
                   .arg(double(peak) / 1024.0, 0, 'f', 1)
            << QStringLiteral("  curl floor:     %1 s wall, %2 s CPU\n")
                   .arg(floorWall, 0, 'f', 3)
                   .arg(median(round->floor, &Usage::cpuSeconds), 0, 'f', 3)
            << QStringLiteral("  ratio (import / floor): %1\n").arg(importWall / floorWall, 0, 'f', 3)
            << QStringLiteral("  CPU share of the import's wall time: %1 %\n")
                   .arg(100.0 * importCpu / importWall, 0, 'f', 1)
            << Qt::flush;
    }

    const int countedFavorites = parser.value(instructions).toInt();
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    const int longest = *std::max_element(roundTrips.cbegin(), roundTrips.cend());
    if (countedFavorites > 0 && longest > 0 && !valgrind.isEmpty()) {
        const auto fast = countInstructions(valgrind, parser.value(serverProgram), parser.value(importProgram),
                                            countedFavorites, collectionCount, 0);
        const auto slow = countInstructions(valgrind, parser.value(serverProgram), parser.value(importProgram),
                                            countedFavorites, collectionCount, longest);
        if (fast && slow) {
            out << QStringLiteral("\ninstructions executed by the import of %1 favourites (callgrind)\n")
                       .arg(countedFavorites)
                << QStringLiteral("  round trip 0 ms: %1\n").arg(*fast)
                << QStringLiteral("  round trip %1 ms: %2 (%3 %)\n")
                       .arg(longest)
                       .arg(*slow)
                       .arg(QString::asprintf("%+.2f", 100.0 * double(*slow - *fast) / double(*fast)))
                << Qt::flush;
        }
    }
    return 0;
}
