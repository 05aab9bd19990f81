// Fetching ahead, seen from the component: an answer fetched ahead stands in
// for a fetch only when it was fetched exactly as the fetch asks for it
// (address, kind, time-out, text limit). Otherwise the fetch asks the server
// itself, and the server sees the address twice.
//
// The server holds the request fetched ahead until the test has seen it
// arrive, so that it has been made, whatever the fetch does with it.
// A text answer that comes whole before its fetch waits in a file beyond
// what is held in memory, and is read back from there.

#include "platform/http/HttpLimits.h"
#include "platform/http/Inet.h"
#include "platform/http/Prefetcher.h"

#include "ServerThread.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kCatalog = QStringLiteral("/catalog.txt");

} // namespace

class TestFetchedAhead : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void answerIsTakenOnlyWhenFetchedAlike_data();
    void answerIsTakenOnlyWhenFetchedAlike();
    void textBeyondWhatIsHeldInMemoryIsTakenWhole();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<Inet> m_inet;
};

void TestFetchedAhead::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ServerThread>();
    m_inet = std::make_unique<Inet>();
    m_inet->setTimeUnit(1ms);
    m_inet->setRequestTimeout(5000);
}

void TestFetchedAhead::answerIsTakenOnlyWhenFetchedAlike_data()
{
    QTest::addColumn<bool>("plannedAsBytes");
    QTest::addColumn<int>("plannedTimeout");
    QTest::addColumn<bool>("fetchedAsBytes");
    QTest::addColumn<qint64>("fetchTextLimit"); // 0: the one in force when the plan started
    QTest::addColumn<int>("requests");          // the server's for the address

    QTest::newRow("text, fetched alike") << false << 5000 << false << qint64(0) << 1;
    QTest::newRow("bytes, fetched alike") << true << 5000 << true << qint64(0) << 1;
    QTest::newRow("another time-out") << false << 4000 << false << qint64(0) << 2;
    QTest::newRow("another text limit") << false << 5000 << false << qint64(1024 * 1024) << 2;
    QTest::newRow("bytes fetched as text") << true << 5000 << false << qint64(0) << 2;
}

void TestFetchedAhead::answerIsTakenOnlyWhenFetchedAlike()
{
    QFETCH(bool, plannedAsBytes);
    QFETCH(int, plannedTimeout);
    QFETCH(bool, fetchedAsBytes);
    QFETCH(qint64, fetchTextLimit);
    QFETCH(int, requests);

    SampleServer &server = m_server->server();
    server.setFault(kCatalog, Fault::hold());
    QEventLoop untilHeld;
    bool held = false;
    QObject context;
    connect(&server, &SampleServer::requestHeld, &context, [&] {
        held = true;
        untilHeld.quit();
    });
    const QString address = m_server->baseUrl() + kCatalog;
    const auto plannedAs = plannedAsBytes ? Prefetcher::Answer::Bytes : Prefetcher::Answer::Text;
    m_inet->prefetcher().start({{address, plannedAs, plannedTimeout, 0}}, m_folder->path());
    if (!held)
        untilHeld.exec();
    server.clearFaults();
    server.releaseHeld();

    if (fetchTextLimit > 0)
        m_inet->setTextAnswerLimit(fetchTextLimit);
    const QByteArray catalog = TestFiles::fileBytes(ServerThread::sampleDataRoot() + kCatalog);
    if (fetchedAsBytes) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QCOMPARE(m_inet->openUrl(address, sink), qint64(catalog.size()));
        QCOMPARE(sink.data(), catalog);
    } else {
        QCOMPARE(m_inet->openUrl(address), QString::fromUtf8(catalog));
    }
    QCOMPARE(server.requestLog(), QStringList(requests, kCatalog));
}

void TestFetchedAhead::textBeyondWhatIsHeldInMemoryIsTakenWhole()
{
    QByteArray text;
    for (int line = 1; text.size() < 5 * HttpLimits::HeldAheadText; ++line)
        text += "line " + QByteArray::number(line) + " of a long description\n";
    const QString path = QStringLiteral("/long.txt");
    m_server->server().setFault(path, Fault::body(text, "text/plain; charset=utf-8"));
    const QString address = m_server->baseUrl() + path;
    Prefetcher &prefetcher = m_inet->prefetcher();
    prefetcher.start({{address, Prefetcher::Answer::Text, 5000, 0}}, m_folder->path());
    // The answer comes whole before it is asked for.
    while (prefetcher.inFlight() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QCOMPARE(m_inet->openUrl(address), QString::fromUtf8(text));
    QCOMPARE(m_server->server().requestLog(), QStringList{path});
}

QTEST_GUILESS_MAIN(TestFetchedAhead)
#include "tst_fetched_ahead.moc"
