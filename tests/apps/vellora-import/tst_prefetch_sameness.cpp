// The import fetching ahead and the import with --sequential, run as
// programs over three collections and a post card, against servers with the
// same faults: the same lines on standard error and output, the same exit
// status, the same manifest.json, the same object files byte for byte, and
// the same requests answered by the server. A row puts several faults on one
// run, on requests far apart, so that answers fetched ahead arrive out of
// the course's order.

#include "CollectionsFolder.h"
#include "ImportOutcome.h"
#include "ImportRun.h"
#include "ServerThread.h"

#include "Fault.h"
#include "RequestLog.h"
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

// One run and what the server saw of it.
struct Run
{
    ImportOutcome outcome; // its requests: those the server answered
    QList<LoggedRequest> logged; // every request, in arrival order
    QList<LoggedRequest> unanswered;
    int requestsOnFaultyConnection = 0;
};

// The targets of `faults` that make the server wait: silent or late.
QStringList waitingTargets(const Faults &faults)
{
    QStringList targets;
    for (auto fault = faults.cbegin(); fault != faults.cend(); ++fault) {
        const Fault::Kind kind = Fault::fromText(fault.value())->kind;
        if (kind == Fault::Kind::Silent || kind == Fault::Kind::Delay)
            targets << fault.key();
    }
    return targets;
}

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
    void stalledConnectionIsAskedAgain_data();
    void stalledConnectionIsAskedAgain();
    void slowAnswerAheadIsTakenWhenItComes();

private:
    Run run(const Faults &faults, int timeUnitMs, bool sequential,
            const std::optional<ConnectionFault> &connectionFault = {});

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

Run TestPrefetchSameness::run(const Faults &faults, int timeUnitMs, bool sequential,
                              const std::optional<ConnectionFault> &connectionFault)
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
    Run made;
    if (connectionFault)
        made.requestsOnFaultyConnection = server.server().requestsOnConnection(connectionFault->number);
    made.logged = server.server().loggedRequests();
    for (const LoggedRequest &request : std::as_const(made.logged)) {
        if (!request.answered)
            made.unanswered << request;
    }
    // Each run has a server of its own: its address and the output folder read alike.
    made.outcome = ImportOutcome::read(result, server.baseUrl(), out, RequestLog::answeredAttemptsOf(made.logged));
    return made;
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

    const Run ahead = run(faults, timeUnitMs, false);
    const Run sequential = run(faults, timeUnitMs, true);

    QCOMPARE(sequential.outcome.exitCode, exitCode);
    QCOMPARE(sequential.outcome.files.size(), files);
    QCOMPARE(differencesBetween(ahead.outcome, sequential.outcome), QStringList());
    // Not only no address answered more often: the very same requests.
    QCOMPARE(ahead.outcome.requests, sequential.outcome.requests);
    // A request goes unanswered only where the server made it wait: a silent
    // one, and, fetching ahead, the one that ended last of two requests made
    // for an answer ahead that seemed swallowed.
    for (const Run *made : {&ahead, &sequential}) {
        for (const LoggedRequest &request : made->unanswered)
            QVERIFY2(waitingTargets(faults).contains(request.target), qPrintable(request.target));
    }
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
    const Run ahead = run({}, 1000, false, slow);
    const Run sequential = run({}, 1000, true, slow);

    QCOMPARE(sequential.outcome.exitCode, 0);
    QCOMPARE(differencesBetween(ahead.outcome, sequential.outcome), QStringList());
    QCOMPARE(ahead.outcome.requests, sequential.outcome.requests);
    const int onSlow = ahead.requestsOnFaultyConnection;
    QVERIFY2(onSlow <= 2, qPrintable(QStringLiteral("%1 requests on the slow connection").arg(onSlow)));
}

void TestPrefetchSameness::stalledConnectionIsAskedAgain_data()
{
    QTest::addColumn<qint64>("connection");

    // The second is the first the plan opens beside the one of the
    // favourites page (the catalogue's may land on it), the fifth one of a
    // full set of requests ahead.
    QTest::newRow("2nd connection") << qint64(2);
    QTest::newRow("3rd connection") << qint64(3);
    QTest::newRow("5th connection") << qint64(5);
}

// A server that takes the request of one connection and never answers it,
// while the others answer at once; the time unit is the program's second,
// so the stalled request would time out after a minute. The sequential run
// never opens that connection (one is all it needs). In a run without
// faults every request but the favourites page is fetched ahead, so the
// stalled connection carries a request ahead; the run asks again beside it,
// long before its time-out, and takes the answer to that: the same outcome,
// files and answered requests as the sequential run, one request on the
// stalled connection, and that one left unanswered. (Before, the course
// waited for it for its whole time-out.)
void TestPrefetchSameness::stalledConnectionIsAskedAgain()
{
    QFETCH(qint64, connection);
    constexpr qint64 timeoutMs = 60 * 1000;

    const ConnectionFault stalled{connection, QStringLiteral("silent")};
    const Run ahead = run({}, 1000, false, stalled);
    const Run sequential = run({}, 1000, true, stalled);

    QCOMPARE(sequential.outcome.exitCode, 0);
    QCOMPARE(sequential.unanswered.size(), 0);
    QCOMPARE(differencesBetween(ahead.outcome, sequential.outcome), QStringList());
    QCOMPARE(ahead.outcome.requests, sequential.outcome.requests);
    QCOMPARE(ahead.requestsOnFaultyConnection, 1);
    QCOMPARE(ahead.unanswered.size(), 1);
    const LoggedRequest &stalledRequest = ahead.unanswered.constFirst();
    QCOMPARE(stalledRequest.connection, connection);
    QVERIFY(stalledRequest.leftAfterMs.has_value());
    QVERIFY2(*stalledRequest.leftAfterMs < timeoutMs, qPrintable(QString::number(*stalledRequest.leftAfterMs)));
}

// The first favourite's thumbnail answers a second late, in time (the time
// unit is the program's second): its request ahead, which the course
// reaches at once, has nothing back past the bound while later ones are
// answered, so the run asks again beside it; the answer to the first
// request, which comes first, is the one taken, and the second request is
// left before its answer. The same outcome and answered requests as the
// sequential run. (Had the request ahead been given up for the new one, the
// course would have waited for the slow answer twice over.)
void TestPrefetchSameness::slowAnswerAheadIsTakenWhenItComes()
{
    const QString slowThumbnail = QStringLiteral("/a/thumb/1.png");
    const Faults slow{{slowThumbnail, QStringLiteral("delay:1000")}};
    const Run ahead = run(slow, 1000, false);
    const Run sequential = run(slow, 1000, true);

    QCOMPARE(sequential.outcome.exitCode, 0);
    QCOMPARE(differencesBetween(ahead.outcome, sequential.outcome), QStringList());
    QCOMPARE(ahead.outcome.requests, sequential.outcome.requests);
    QList<bool> answered;
    for (const LoggedRequest &request : ahead.logged) {
        if (request.target == slowThumbnail)
            answered << request.answered;
    }
    QCOMPARE(answered, QList<bool>({true, false}));
}

QTEST_MAIN(TestPrefetchSameness)
#include "tst_prefetch_sameness.moc"
