// The chaos row: the import of 100 generated favourites against a sample
// server that gives about every tenth request a fault drawn from every fault
// it knows (--chaos SEED:0.1), for three seeds, fetching ahead and with
// --sequential, on the program with a time unit of 10 ms (time-outs of 0.6
// and 1.2 s): the short form of vellora-chaos-bench, held to its verdict.
// Nothing wrong, nothing lost, nothing left behind, both modes alike, and
// every run ends by itself (how soon is the benchmark's to measure).

#include "ChaosRun.h"
#include "SyntheticDataSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestChaos : public QObject
{
    Q_OBJECT

private slots:
    void seedHoldsInBothModes_data();
    void seedHoldsInBothModes();
    void objectAskedAgainIsJudgedByTheAnswerTaken_data();
    void objectAskedAgainIsJudgedByTheAnswerTaken();
};

void TestChaos::seedHoldsInBothModes_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("exitCode"); // the same in both modes
    QTest::addColumn<int>("missing");  // objects that could not be had, null in the manifest

    // Seeds whose draws over this set give every fault of the chaos mode but
    // the redirect loop, and let the favourites page and the catalogue
    // through. (They were chosen so while the HTTP stack was Qt's, which at
    // times sent a redirected request twice; vellora-chaos-bench draws the
    // redirect loop too.) An object whose address draws a silent answer
    // stays silent through every retry (an unanswered request is no
    // attempt): so one object of seeds 134 and 193.
    QTest::newRow("seed 94") << quint64(94) << 0 << 0;
    QTest::newRow("seed 134") << quint64(134) << 3 << 1;
    QTest::newRow("seed 193") << quint64(193) << 3 << 1;
}

void TestChaos::seedHoldsInBothModes()
{
    QFETCH(quint64, seed);
    QFETCH(int, exitCode);
    QFETCH(int, missing);

    const ChaosSetup setup{.serverProgram = QStringLiteral(VELLORA_SAMPLE_SERVER_PROGRAM),
                           .importProgram = QStringLiteral(VELLORA_IMPORT_EXE),
                           .favorites = 100,
                           .collections = 4,
                           .rate = 0.1,
                           .timeUnitMs = 10};
    std::optional<ChaosRun> runs[2];
    for (const bool sequential : {false, true}) {
        runs[sequential] = runChaos(setup, ChaosPlan{.seed = seed, .rate = setup.rate},
                                    {.sequential = sequential, .guard = std::chrono::minutes(2)});
        QVERIFY(runs[sequential]);
        const ChaosRun &run = *runs[sequential];
        QVERIFY(!run.result.killedAtGuard);
        // As text, so that a failure shows every finding.
        QCOMPARE(run.verdict.wrong.join(u'\n'), QString());
        QCOMPARE(run.verdict.lost.join(u'\n'), QString());
        QCOMPARE(run.verdict.leftovers.join(u'\n'), QString());
        QCOMPARE(run.result.exitCode, exitCode);
        QCOMPARE(run.verdict.missing, missing);
    }
    QCOMPARE(differencesBetween(runs[false]->outcome, runs[true]->outcome).join(u'\n'), QString());
}

// A request ahead that seemed swallowed is asked again beside it, and the
// one that ends first is taken: the object is written from the first
// request's answer, and the second is left unanswered or, answered at once
// with it, drew the same attempt (the first was not yet answered when the
// second came). The judge takes each request's attempt from the log (in
// arrival order the second would have been judged by the next attempt's
// draw, here an error status) and holds the object to the answer taken,
// not to the last request's.
void TestChaos::objectAskedAgainIsJudgedByTheAnswerTaken_data()
{
    QTest::addColumn<bool>("secondAnswered");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("the second left unanswered") << false << QStringList{QStringLiteral("no fault"), QStringLiteral("unanswered")};
    QTest::newRow("both answered at once") << true << QStringList{QStringLiteral("no fault"), QStringLiteral("no fault")};
}

void TestChaos::objectAskedAgainIsJudgedByTheAnswerTaken()
{
    QFETCH(bool, secondAnswered);
    QFETCH(QStringList, answers);

    const QString objectPath = SyntheticDataSource::aliasOf(1) + QStringLiteral("/image/0.png");
    ChaosPlan plan{.seed = 0, .rate = 0.5};
    while (plan.faultFor(objectPath, 1) || !plan.faultFor(objectPath, 2)
           || plan.faultFor(objectPath, 2)->fault.kind != Fault::Kind::Status)
        ++plan.seed;

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out + QStringLiteral("/objects")));
    QFile object(out + QStringLiteral("/objects/0.png"));
    QVERIFY(object.open(QIODevice::WriteOnly));
    object.write(SyntheticDataSource(1, 1).file(objectPath).value());
    object.close();
    QFile manifest(out + QStringLiteral("/manifest.json"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"items": [{"collection": "Synthetic Collection 1", "file": "objects/0.png",
                                  "title": "Synthetic item 0"}]})");
    manifest.close();

    const auto logged = [](const QString &target, qint64 attempt, bool answered) {
        LoggedRequest request;
        request.target = target;
        request.attempt = attempt;
        request.answered = answered;
        return request;
    };
    const QList<LoggedRequest> log{logged(QStringLiteral("/cgi-bin/getfavorites.exe"), 1, true),
                                   logged(objectPath, 1, true), logged(objectPath, 1, secondAnswered)};
    ImportRun::Result run;
    run.started = true;
    run.exitCode = 0;
    const ChaosVerdict verdict = ChaosVerdict::judge(plan, 1, 1, run, work.path(), out, log);
    QCOMPARE(verdict.wrong.join(u'\n'), QString());
    QCOMPARE(verdict.lost.join(u'\n'), QString());
    QCOMPARE(verdict.written, 1);
    QCOMPARE(verdict.answers.value(objectPath), answers);
    // Compared with --sequential, the address was answered for one attempt.
    QCOMPARE(RequestLog::answeredAttemptsOf(log), QStringList({QStringLiteral("/cgi-bin/getfavorites.exe"), objectPath}));
}

QTEST_GUILESS_MAIN(TestChaos)
#include "tst_chaos.moc"
