// Fetching ahead, seen from the component: an answer fetched ahead stands in
// for a fetch only when it was fetched exactly as the fetch asks for it
// (address, kind, time-out, text limit). Otherwise the fetch asks the server
// itself, and the server sees the address twice.
//
// The server holds the request fetched ahead until the test has seen it
// arrive, so that it has been made, whatever the fetch does with it.
// A text answer that comes whole before its fetch waits in a file beyond
// what is held in memory, and is read back from there, whole or not at all.

#include "ErrorOf.h"
#include "platform/NumberedError.h"
#include "platform/http/HttpLimits.h"
#include "platform/http/Inet.h"
#include "platform/http/Prefetcher.h"

#include "ServerThread.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
    void textThatCannotBeReadBackFails();
    void failureBesideASwallowedRequestIsNotTheAnswer();

private:
    // A text answer of a few times what is held in memory, fetched ahead
    // from `address` to its end; its text.
    QByteArray longTextFetchedAhead(const QString &address);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<Inet> m_inet;
};

void TestFetchedAhead::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<ServerThread>();
    m_inet = std::make_unique<Inet>();
    m_inet->setTimeUnit(10ms);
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

QByteArray TestFetchedAhead::longTextFetchedAhead(const QString &address)
{
    QByteArray text;
    for (int line = 1; text.size() < 5 * HttpLimits::HeldAheadText; ++line)
        text += "line " + QByteArray::number(line) + " of a long description\n";
    m_server->server().setFault(QUrl(address).path(), Fault::body(text, "text/plain; charset=utf-8"));
    Prefetcher &prefetcher = m_inet->prefetcher();
    prefetcher.start({{address, Prefetcher::Answer::Text, 5000, 0}}, m_folder->path());
    while (prefetcher.inFlight() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return text;
}

void TestFetchedAhead::textBeyondWhatIsHeldInMemoryIsTakenWhole()
{
    // The answer comes whole before it is asked for.
    const QString path = QStringLiteral("/long.txt");
    const QString address = m_server->baseUrl() + path;
    const QByteArray text = longTextFetchedAhead(address);

    QCOMPARE(m_inet->openUrl(address), QString::fromUtf8(text));
    QCOMPARE(m_server->server().requestLog(), QStringList{path});
}

void TestFetchedAhead::textThatCannotBeReadBackFails()
{
    // The file a long answer waited in is cut short behind the component's
    // back: the fetch fails rather than hand over the part still in memory.
    const QString address = m_server->baseUrl() + QStringLiteral("/long.txt");
    longTextFetchedAhead(address);
    // The file may have no name of its own (O_TMPFILE): it is found among
    // this process's open files.
    int cut = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString file = descriptors.filePath(descriptor);
        if (QFileInfo(file).symLinkTarget().startsWith(m_folder->path() + u'/')) {
            QVERIFY(QFile::resize(file, 10));
            ++cut;
        }
    }
    QCOMPARE(cut, 1);

    QString description;
    QCOMPARE(errorOf([&] { m_inet->openUrl(address); }, &description), ErrorNumber::InetWriteFailed);
    QVERIFY2(description.startsWith(QStringLiteral("The answer from %1 could not be read back from its file: 10 of its ")
                                        .arg(QUrl(m_server->baseUrl()).authority())),
             qPrintable(description));
}

void TestFetchedAhead::failureBesideASwallowedRequestIsNotTheAnswer()
{
    // The request ahead gets nothing for a second, so the fetch asks again
    // beside it; the second request, on a new connection, is reset at
    // once. The request ahead still answers: its answer is the fetch's.
    SampleServer &server = m_server->server();
    QVERIFY(!m_inet->openUrl(m_server->baseUrl() + kCatalog).isEmpty()); // how long answers take here
    const QString path = QStringLiteral("/maps/image/zurich-1850.jpg");
    const QString address = m_server->baseUrl() + path;
    server.setFault(path, Fault::delay(1000));
    server.setConnectionFault(server.connectionCount() + 1, Fault::reset());
    m_inet->prefetcher().start({{address, Prefetcher::Answer::Bytes, 5000, 0}}, m_folder->path());

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const QByteArray object = TestFiles::fileBytes(ServerThread::sampleDataRoot() + path);
    QString failure;
    qint64 written = 0;
    const qint32 error = errorOf([&] { written = m_inet->openUrl(address, sink); }, &failure);
    QVERIFY2(error == 0, qPrintable(failure));
    QCOMPARE(written, qint64(object.size()));
    QCOMPARE(sink.data(), object);
    QCOMPARE(server.requestLog(), (QStringList{kCatalog, path, path}));
}

QTEST_GUILESS_MAIN(TestFetchedAhead)
#include "tst_fetched_ahead.moc"
