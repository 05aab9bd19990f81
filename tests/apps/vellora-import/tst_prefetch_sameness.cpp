// The import fetching ahead and the import with --sequential, run as
// programs over three collections and a post card, against servers with the
// same faults: the same lines on standard error and output, the same exit
// status, the same manifest.json, the same object files byte for byte, and
// the same requests at the server. A row puts several faults on one run, on
// requests far apart, so that answers fetched ahead arrive out of the
// course's order.

#include "CollectionsFolder.h"
#include "ImportOutcome.h"
#include "ImportRun.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"

#include <QtTest>

namespace {

QString description(const QString &alias, int record)
{
    return CollectionsFolder::descriptionTarget(alias, record);
}

// Request target -> fault, as on the server's command line.
using Faults = QMap<QString, QString>;

// A fault of every request on the `number`-th connection the server accepts.
struct ConnectionFault
{
    qint64 number = 0;
    QString fault;
};

} // namespace

class TestPrefetchSameness : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameWithAndWithoutFetchingAhead_data();
    void sameWithAndWithoutFetchingAhead();
    void slowConnectionIsGivenUp();

private:
    ImportOutcome run(const Faults &faults, int timeUnitMs, bool sequential,
                      const std::optional<ConnectionFault> &connectionFault = {}, int *requestsOnIt = nullptr);

    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestPrefetchSameness::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_folder->write(QStringLiteral("b/cpd/9.xml"), CollectionsFolder::postCardOfB());
    QStringList lines;
    for (int record = 1; record <= 8; ++record) {
        for (const QString &alias : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            lines << CollectionsFolder::line(alias, record);
    }
    lines << QStringLiteral("/b/cpd/9.xml /b/thumb/9.png 9");
    m_folder->setFavorites(lines);
    m_work = std::make_unique<QTemporaryDir>();
}

void TestPrefetchSameness::cleanup()
{
    m_work.reset();
    m_folder.reset();
}

ImportOutcome TestPrefetchSameness::run(const Faults &faults, int timeUnitMs, bool sequential,
                                        const std::optional<ConnectionFault> &connectionFault, int *requestsOnIt)
{
    ServerThread server(m_folder->root());
    for (auto fault = faults.cbegin(); fault != faults.cend(); ++fault)
        server.server().setFault(fault.key(), Fault::fromText(fault.value()).value());
    if (connectionFault)
        server.server().setConnectionFault(connectionFault->number, Fault::fromText(connectionFault->fault).value());
    const ImportRun import(QStringLiteral(VELLORA_IMPORT_EXE), m_work->path());
    const QString out = m_work->filePath(sequential ? QStringLiteral("sequential") : QStringLiteral("ahead"));
    const ImportRun::Result result
        = import.run({.server = server.baseUrl(), .out = out, .sequential = sequential, .timeUnitMs = timeUnitMs});
    if (!result.started || result.killedAtGuard)
        return {};
    if (connectionFault && requestsOnIt)
        *requestsOnIt = server.server().requestsOnConnection(connectionFault->number);
    // Each run has a server of its own: its address and the output folder read alike.
    return ImportOutcome::read(result, server.baseUrl(), out, server.server().requestLog());
}

void TestPrefetchSameness::sameWithAndWithoutFetchingAhead_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("timeUnitMs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("files"); // manifest.json and the objects written

    constexpr int second = 1000;
    // The time-outs of the silent rows: 60 units for each attempt at an object,
    // a thumbnail or a description; long enough for every other answer.
    constexpr int scaled = 10;
    QTest::newRow("no fault") << Faults{} << second << 0 << 26;
    QTest::newRow("empty answers")
        << Faults{{description(QStringLiteral("a"), 3), QStringLiteral("empty")},
                  {QStringLiteral("/b/thumb/5.png"), QStringLiteral("empty")},
                  {QStringLiteral("/c/image/6.jpg"), QStringLiteral("empty")},
                  {QStringLiteral("/c/index/etc/config.txt"), QStringLiteral("empty")}}
        << second << 3 << 25;
    QTest::newRow("error statuses")
        << Faults{{description(QStringLiteral("b"), 2), QStringLiteral("status:500")},
                  {QStringLiteral("/a/thumb/7.png"), QStringLiteral("status:404")},
                  {QStringLiteral("/b/index/etc/config.txt"), QStringLiteral("status:500")},
                  {QStringLiteral("/b/image/1.jpg"), QStringLiteral("status:404")}}
        << second << 3 << 25;
    // A server that says it is overloaded: the rest is fetched one request at a time.
    QTest::newRow("503 for a description")
        << Faults{{description(QStringLiteral("a"), 2), QStringLiteral("status:503")}} << second << 0 << 26;
    QTest::newRow("cut connections")
        << Faults{{description(QStringLiteral("c"), 4), QStringLiteral("reset-mid-body")},
                  {QStringLiteral("/a/thumb/2.png"), QStringLiteral("close-mid-body")},
                  {QStringLiteral("/b/cpd/9.xml"), QStringLiteral("close-mid-body")},
                  {QStringLiteral("/a/image/8.jpg"), QStringLiteral("reset-mid-body")}}
        << second << 3 << 24;
    // Answers that come late, but in time: those fetched ahead of them arrive first.
    QTest::newRow("slow answers")
        << Faults{{description(QStringLiteral("a"), 1), QStringLiteral("delay:200")},
                  {QStringLiteral("/b/thumb/3.png"), QStringLiteral("delay:150")},
                  {QStringLiteral("/c/image/2.jpg"), QStringLiteral("delay:100")}}
        << second << 0 << 26;
    QTest::newRow("time-outs")
        << Faults{{description(QStringLiteral("b"), 6), QStringLiteral("silent")},
                  {QStringLiteral("/c/thumb/8.png"), QStringLiteral("silent")},
                  {QStringLiteral("/a/image/5.jpg"), QStringLiteral("silent")}}
        << scaled << 3 << 25;
}

void TestPrefetchSameness::sameWithAndWithoutFetchingAhead()
{
    QFETCH(Faults, faults);
    QFETCH(int, timeUnitMs);
    QFETCH(int, exitCode);
    QFETCH(int, files);

    const ImportOutcome ahead = run(faults, timeUnitMs, false);
    const ImportOutcome sequential = run(faults, timeUnitMs, true);

    QCOMPARE(sequential.exitCode, exitCode);
    QCOMPARE(sequential.files.size(), files);
    QCOMPARE(differencesBetween(ahead, sequential), QStringList());
    // Not only no address more often: the very same requests.
    QCOMPARE(ahead.requests, sequential.requests);
}

// A server whose second connection answers every request a second late,
// while the others answer at once: the run fetching ahead puts one request
// on it before it can tell (too few answers have come) and at most one
// more (libcurl picks among the idle connections), which it sees is slow
// and after which it closes the connection; a fresh one takes its place.
// Nothing is asked more often than by the sequential run, which needs only
// one connection. (Without the rule the slow connection kept every other
// request it was given: a dozen or more here.)
void TestPrefetchSameness::slowConnectionIsGivenUp()
{
    const ConnectionFault slow{2, QStringLiteral("delay:1000")};
    int onSlow = 0;
    const ImportOutcome ahead = run({}, 1000, false, slow, &onSlow);
    const ImportOutcome sequential = run({}, 1000, true, slow);

    QCOMPARE(sequential.exitCode, 0);
    QCOMPARE(differencesBetween(ahead, sequential), QStringList());
    QCOMPARE(ahead.requests, sequential.requests);
    QVERIFY2(onSlow <= 2, qPrintable(QStringLiteral("%1 requests on the slow connection").arg(onSlow)));
}

QTEST_MAIN(TestPrefetchSameness)
#include "tst_prefetch_sameness.moc"
