// vellora-chaos-bench: the unattended import of a large generated set
// against a sample server that gives about every tenth request a fault
// (--chaos SEED:RATE), seed after seed, fetching ahead and with --sequential,
// on the program with a scaled time unit. Each run is judged (ChaosVerdict):
// nothing wrong, nothing lost, no hang, both modes alike; its peak memory is
// set against a fault-free run's.

#include "BenchProcesses.h"
#include "ChaosRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <csignal>

namespace {

// The longest time-out of a request, in time units: the favourites page's
// (every other request's is 60 units or less). A silent answer or an
// endless trickle lasts at most this long.
constexpr int kLongestTimeOutUnits = 120;
// After SIGINT or SIGTERM a run ends within this.
constexpr double kInterruptSeconds = 2.0;
// With --interrupt, the signal comes at a random moment within this many
// times the slower fault-free run: in any phase of a run with faults, and
// after the end of some (which are judged as any other).
constexpr double kInterruptSpan = 4.0;
// The bound of a run beyond what its faults cost: this many times the
// slower fault-free run, and these seconds more.
constexpr double kSlackFactor = 2.0;
constexpr double kSlackSeconds = 5.0;
// A run whose peak memory is this share above the fault-free run's is
// reported as unbounded.
constexpr double kMemoryMargin = 0.10;

struct BenchSettings
{
    ChaosSetup setup;
    int seeds = 10;
    quint64 firstSeed = 1;
    bool interrupt = false;
};

// The fault-free runs, both modes: the base of the bound and of memory.
struct Reference
{
    double seconds = 0; // the slower mode's
    long peakKilobytes[2] = {0, 0};
};

struct Totals
{
    int runs = 0;
    int wrong = 0;
    int lost = 0;
    int hung = 0;
    int differences = 0;
    int unbounded = 0;
};

QString modeName(bool sequential)
{
    return sequential ? QStringLiteral("sequential") : QStringLiteral("ahead");
}

BenchSettings readSettings(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs vellora-import against a sample server in chaos mode, seed after seed, fetching ahead and with "
        "--sequential, and judges every run: nothing wrong, nothing lost, no hang, both modes alike."));
    parser.addHelpOption();
    const QCommandLineOption favorites(QStringLiteral("favorites"),
        QStringLiteral("Favourites of the generated set (default 1000)."), QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QStringLiteral("Share of requests that get a fault (default 0.1)."), QStringLiteral("RATE"), QStringLiteral("0.1"));
    const QCommandLineOption seeds(QStringLiteral("seeds"), QStringLiteral("Number of seeds (default 10)."),
                                   QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption firstSeed(QStringLiteral("first-seed"),
        QStringLiteral("The first seed; the others follow it (default 1)."), QStringLiteral("SEED"), QStringLiteral("1"));
    const QCommandLineOption timeUnit(QStringLiteral("time-unit"),
        QStringLiteral("The import's time unit in milliseconds, in place of a second (default 5)."),
        QStringLiteral("MS"), QStringLiteral("5"));
    const QCommandLineOption interrupt(QStringLiteral("interrupt"),
        QStringLiteral("Send SIGINT or SIGTERM at a random moment of each run (chosen from its seed)."));
    const QCommandLineOption importProgram(QStringLiteral("import"),
        QStringLiteral("vellora-import-time-unit to run."), QStringLiteral("path"),
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../tests/apps/vellora-import/vellora-import-time-unit")));
    const QCommandLineOption serverProgram = serverProgramOption();
    parser.addOptions({favorites, rate, seeds, firstSeed, timeUnit, interrupt, importProgram, serverProgram});
    parser.process(app);

    BenchSettings settings;
    settings.setup.serverProgram = parser.value(serverProgram);
    settings.setup.importProgram = parser.value(importProgram);
    settings.setup.favorites = parser.value(favorites).toInt();
    settings.setup.rate = parser.value(rate).toDouble();
    settings.setup.timeUnitMs = parser.value(timeUnit).toInt();
    settings.seeds = parser.value(seeds).toInt();
    settings.firstSeed = parser.value(firstSeed).toULongLong();
    settings.interrupt = parser.isSet(interrupt);
    return settings;
}

double unitSeconds(const ChaosSetup &setup)
{
    return setup.timeUnitMs / 1000.0;
}

// What the time-out and retry rules allow a run: the slower fault-free run
// with its slack, a longest time-out for every silent or trickling answer,
// and the delay of every slow one.
double boundOf(const ChaosVerdict &verdict, const Reference &reference, const ChaosSetup &setup)
{
    return kSlackFactor * reference.seconds + kSlackSeconds
           + verdict.timeOuts * kLongestTimeOutUnits * unitSeconds(setup) + verdict.delayMilliseconds / 1000.0;
}

// A run's guard: its bound as far as its plan tells before the run, and a
// half more. A run that reaches it has hung; killed there, a hang costs a
// benchmark of many runs little more than a run.
std::chrono::milliseconds guardOf(const ChaosPlan &plan, const Reference &reference, const ChaosSetup &setup)
{
    ChaosVerdict planned;
    planned.timeOuts = plannedTimeOuts(plan, setup.favorites, setup.collections);
    const double seconds = 1.5 * boundOf(planned, reference, setup) + kSlackSeconds;
    return std::chrono::milliseconds(qint64(seconds * 1000));
}

std::optional<Reference> runFaultFree(const ChaosSetup &setup, QTextStream &out)
{
    Reference reference;
    for (const bool sequential : {false, true}) {
        const auto run = runChaos(setup, ChaosPlan{.seed = 0, .rate = 0}, {.sequential = sequential});
        if (!run || run->result.exitCode != 0)
            return std::nullopt;
        reference.seconds = qMax(reference.seconds, run->result.wallSeconds);
        reference.peakKilobytes[sequential] = run->result.peakKilobytes;
        out << QStringLiteral("fault-free %1: %2 requests, %3 s, peak %4 MB\n")
                   .arg(modeName(sequential), -10)
                   .arg(run->verdict.requests)
                   .arg(run->result.wallSeconds, 0, 'f', 1)
                   .arg(run->result.peakKilobytes / 1024.0, 0, 'f', 1)
            << Qt::flush;
    }
    return reference;
}

// Prints the run's line and findings and counts them.
void report(quint64 seed, bool sequential, const ChaosRun &run, const Reference &reference, const ChaosSetup &setup,
            Totals &totals, QTextStream &out)
{
    const ChaosVerdict &verdict = run.verdict;
    const double bound = boundOf(verdict, reference, setup);
    const std::optional<double> afterSignal = run.result.secondsAfterInterrupt;
    const bool hung = run.result.killedAtGuard || run.result.wallSeconds > bound
                      || (afterSignal && *afterSignal > kInterruptSeconds);
    const double memory = double(run.result.peakKilobytes) / double(reference.peakKilobytes[sequential]) - 1;
    ++totals.runs;
    totals.wrong += int(verdict.wrong.size() + verdict.leftovers.size());
    totals.lost += int(verdict.lost.size());
    totals.hung += hung ? 1 : 0;
    totals.unbounded += memory > kMemoryMargin ? 1 : 0;
    const QString exit = run.result.signal ? QStringLiteral("signal %1").arg(run.result.signal)
                                           : QStringLiteral("exit %1").arg(run.result.exitCode);
    out << QStringLiteral("seed %1 %2 %3, written %4, missing %5, wrong %6, lost %7, messages %8, requests %9 "
                          "(%10 unanswered), ")
               .arg(seed, 3)
               .arg(modeName(sequential), -10)
               .arg(exit)
               .arg(verdict.written)
               .arg(verdict.missing)
               .arg(verdict.wrong.size())
               .arg(verdict.lost.size())
               .arg(run.result.messages.size())
               .arg(verdict.requests)
               .arg(verdict.unanswered)
        << QStringLiteral("%1 s (bound %2 s)").arg(run.result.wallSeconds, 0, 'f', 1).arg(bound, 0, 'f', 1)
        << (afterSignal ? QStringLiteral(", ended %1 s after the signal").arg(*afterSignal, 0, 'f', 2) : QString())
        << QStringLiteral(", peak %1 MB (%2 %), left %3")
               .arg(run.result.peakKilobytes / 1024.0, 0, 'f', 1)
               .arg(QString::asprintf("%+.0f", memory * 100))
               .arg(verdict.leftovers.size())
        << (hung ? QStringLiteral(", HUNG") : QString()) << '\n';
    for (const QString &line : verdict.wrong)
        out << "    wrong: " << line << '\n';
    for (const QString &line : verdict.lost)
        out << "    lost: " << line << '\n';
    for (const QString &line : verdict.leftovers)
        out << "    left behind: " << line << '\n';
    out << Qt::flush;
}

// Prints how the two runs of a seed differ; true when they do.
bool compare(const ChaosRun &ahead, const ChaosRun &sequential, QTextStream &out)
{
    const QStringList differences = differencesBetween(ahead.outcome, sequential.outcome);
    for (const QString &line : differences) {
        out << "    difference: " << line << '\n';
        // An address answered for more attempts: what its requests got in either mode.
        const QString target = line.section(u' ', 0, 0);
        if (ahead.verdict.answers.contains(target)) {
            out << "        ahead: " << ahead.verdict.answers.value(target).join(QStringLiteral(", "))
                << "; sequential: " << sequential.verdict.answers.value(target).join(QStringLiteral(", ")) << '\n';
        }
    }
    out << Qt::flush;
    return !differences.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const BenchSettings settings = readSettings(app);
    const ChaosSetup &setup = settings.setup;

    QElapsedTimer clock;
    clock.start();
    out << QStringLiteral("vellora-import against --synthetic %1 --collections %2 --chaos SEED:%3, time unit %4 ms%5.\n")
               .arg(setup.favorites)
               .arg(setup.collections)
               .arg(setup.rate)
               .arg(setup.timeUnitMs)
               .arg(settings.interrupt ? QStringLiteral(", interrupted at a random moment") : QString())
        << QStringLiteral("No hang: a run ends within %1 x the slower fault-free run + %2 s + %3 units (%4 s) for each "
                          "silent or trickling answer + the delay of each slow one; after SIGINT or SIGTERM within %5 s.\n")
               .arg(kSlackFactor)
               .arg(kSlackSeconds)
               .arg(kLongestTimeOutUnits)
               .arg(kLongestTimeOutUnits * unitSeconds(setup))
               .arg(kInterruptSeconds)
        << Qt::flush;

    const std::optional<Reference> reference = runFaultFree(setup, out);
    if (!reference) {
        err << "The fault-free run failed." << Qt::endl;
        return 1;
    }
    Totals totals;
    for (quint64 seed = settings.firstSeed; seed < settings.firstSeed + quint64(settings.seeds); ++seed) {
        QRandomGenerator random{quint32(seed)};
        const ChaosPlan plan{.seed = seed, .rate = setup.rate};
        std::optional<ChaosRun> runs[2];
        for (const bool sequential : {false, true}) {
            ChaosRunOptions options{.sequential = sequential, .guard = guardOf(plan, *reference, setup)};
            if (settings.interrupt) {
                options.interruptSignal = random.bounded(2) ? SIGTERM : SIGINT;
                options.interruptAfter
                    = std::chrono::milliseconds(random.bounded(qMax(1, int(kInterruptSpan * reference->seconds * 1000))));
            }
            runs[sequential] = runChaos(setup, plan, options);
            if (!runs[sequential]) {
                err << "The sample server did not start." << Qt::endl;
                return 1;
            }
            report(seed, sequential, *runs[sequential], *reference, setup, totals, out);
        }
        // Interrupted at moments of their own, the two runs are not compared.
        if (!settings.interrupt && compare(*runs[false], *runs[true], out))
            ++totals.differences;
    }
    out << QStringLiteral("bounded: %1 of %2 runs above the fault-free peak by more than %3 %\n")
               .arg(totals.unbounded)
               .arg(totals.runs)
               .arg(kMemoryMargin * 100)
        << QStringLiteral("took %1 s\n").arg(clock.elapsed() / 1000.0, 0, 'f', 0)
        << QStringLiteral("chaos: %1 runs, %2 wrong, %3 lost, %4 hung, %5 differences between modes\n")
               .arg(totals.runs)
               .arg(totals.wrong)
               .arg(totals.lost)
               .arg(totals.hung)
               .arg(totals.differences)
        << Qt::flush;
    return 0;
}
