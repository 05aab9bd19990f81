// The chaos row: the import of 100 generated favourites against a sample
// server that gives about every tenth request a fault drawn from every fault
// it knows (--chaos SEED:0.1), for three seeds, fetching ahead and with
// --sequential, on the program with a time unit of 10 ms (time-outs of 0.6
// and 1.2 s): the short form of vellora-chaos-bench, held to its verdict.
// Nothing wrong, nothing lost, nothing left behind, both modes alike, and
// every run ends by itself (how soon is the benchmark's to measure).

#include "ChaosRun.h"

#include <QTest>

class TestChaos : public QObject
{
    Q_OBJECT

private slots:
    void seedHoldsInBothModes_data();
    void seedHoldsInBothModes();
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
    // redirect loop too.)
    QTest::newRow("seed 94") << quint64(94) << 0 << 0;
    QTest::newRow("seed 134") << quint64(134) << 0 << 0;
    QTest::newRow("seed 193") << quint64(193) << 0 << 0;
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

QTEST_GUILESS_MAIN(TestChaos)
#include "tst_chaos.moc"
