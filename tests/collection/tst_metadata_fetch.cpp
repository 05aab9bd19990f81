// Fetching a collection's field configuration from the sample server: the
// address, the messages for an empty or unusable answer, and the question
// asked when another request is still under way.

#include "collection/Metadata.h"
#include "platform/http/Inet.h"
#include "ItemsTestSupport.h"
#include "ServerThread.h"

#include <QTest>
#include <QTimer>

using namespace ItemsTest;

namespace {

// The path getConfigFile requests for Rootdir "/maps": the alias followed by
// "/index/etc/config.txt", below HomeInURL.
const QString kConfigPath = QStringLiteral("/maps/index/etc/config.txt");
// Shown for an empty answer, under the title "Network Error".
const QString kNetworkMessage =
    failure(QStringLiteral("Error, unable to retrieve configuration file from server. The server is unavailable. "),
            QStringLiteral("Network Error"));
// Shown when the answer does not parse, under the title "Config Error". This includes the server's
// not-found page.
const QString kParseMessage = failure(QStringLiteral("Error parsing config file"), QStringLiteral("Config Error"));

} // namespace

// Calls Metadata::getConfigFile directly, using the shared Inet instance. Each test sets HomeInURL
// and Rootdir, then checks the result, countFields and the messages shown.
class TestMetadataFetch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fieldsFetchedFromTheServer();
    void emptyAnswerShowsTheNetworkMessage();
    void missingFileIsParsedAsItComes();
    void failedFetchIsSilent_data();
    void failedFetchIsSilent();
    void badAnswers_data();
    void badAnswers();
    void requestStillExecutingAsksToCancelAndRetry_data();
    void requestStillExecutingAsksToCancelAndRetry();

private:
    DataFolder m_data;
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_scoped;
    // The shared instance's time-out, saved by init and restored by cleanup.
    int m_requestTimeout = 0;
};

void TestMetadataFetch::initTestCase()
{
    QVERIFY(m_data.isValid());
    // A comment line and CR LF line ends. Title's line ends in 1 and Place's line ends in 0.
    QVERIFY(m_data.write(kConfigPath, QStringLiteral("# fields\r\nTitle:title:a:b:c:d:SEARCH:SHOW:1\r\n"
                                                     "Place:place:a:b:c:d:NOSEARCH:SHOW:0\r\n")));
    // The target of the request that keeps the component busy.
    QVERIFY(m_data.write(QStringLiteral("/slow.txt"), QByteArrayLiteral("slow")));
    m_server = std::make_unique<ServerThread>(m_data.root());
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestMetadataFetch::init()
{
    m_server->server().clearFaults();
    m_server->server().clearRequestLog();
    m_prompt.clear();
    m_requestTimeout = Inet::instance().requestTimeout();
}

void TestMetadataFetch::cleanup()
{
    // Whatever a test set (and however it ended), the next one starts with
    // the component as it was.
    Inet::instance().setRequestTimeout(m_requestTimeout);
}

void TestMetadataFetch::fieldsFetchedFromTheServer()
{
    Metadata meta(Inet::instance());
    meta.HomeInURL = m_server->baseUrl();
    meta.Rootdir = QStringLiteral("/maps");
    // The fetch makes one request, for the configuration only.
    QVERIFY(meta.getConfigFile());
    QCOMPARE(m_server->server().requestLog(), QStringList{kConfigPath});
    QCOMPARE(meta.countFields, 2);
    QCOMPARE(meta.returnFieldName(0), QStringLiteral("Title"));
    QCOMPARE(meta.returnFieldNickName(1), QStringLiteral("place"));
    // Title, whose line ends in 1, is displayed; Place, whose line ends in 0, is not.
    QVERIFY(meta.returnDisplay(0));
    QVERIFY(!meta.returnDisplay(1));
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestMetadataFetch::emptyAnswerShowsTheNetworkMessage()
{
    m_server->server().setFault(kConfigPath, Fault::emptyBody());
    Metadata meta(Inet::instance());
    meta.HomeInURL = m_server->baseUrl();
    meta.Rootdir = QStringLiteral("/maps");
    // An empty body fails with the network message, not the parse message, and no field is read.
    QVERIFY(!meta.getConfigFile());
    QCOMPARE(describe(m_prompt), QStringList{kNetworkMessage});
    QCOMPARE(meta.countFields, 0);
}

void TestMetadataFetch::missingFileIsParsedAsItComes()
{
    // The server's "not found" page is read as a configuration, and fails as
    // one: it has no colon at all.
    Metadata meta(Inet::instance());
    meta.HomeInURL = m_server->baseUrl();
    meta.Rootdir = QStringLiteral("/nowhere");
    // The not-found page for "/nowhere" is what gets parsed, so the fetch ends in the parse
    // message.
    QVERIFY(!meta.getConfigFile());
    QCOMPARE(describe(m_prompt), QStringList{kParseMessage});
}

void TestMetadataFetch::failedFetchIsSilent_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("closeMidBody");

    // Both rows fail without any message: the connection closes mid-answer, or the address is not
    // a server.
    QTest::newRow("connection closed mid-answer") << QString() << true;
    QTest::newRow("no valid address") << QStringLiteral("not a server") << false;
}

void TestMetadataFetch::failedFetchIsSilent()
{
    QFETCH(QString, home);
    QFETCH(bool, closeMidBody);
    if (closeMidBody)
        m_server->server().setFault(kConfigPath, Fault::closeMidBody());
    Metadata meta(Inet::instance());
    meta.HomeInURL = home.isEmpty() ? m_server->baseUrl() : home;
    meta.Rootdir = QStringLiteral("/maps");
    QVERIFY(!meta.getConfigFile());
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestMetadataFetch::badAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint32>("fieldsKept"); // read before the failing line

    // Forty thousand bytes with no colon, so no field is read.
    QTest::newRow("enormous") << QByteArray(40000, 'A') << 0;
    // A 34-byte line repeated 2000 times makes 68000 bytes. None of these well-formed lines is
    // kept.
    QTest::newRow("enormous lines") << QByteArray("Title:title:a:b:c:d:SEARCH:SHOW:1\n").repeated(2000) << 0;
    QTest::newRow("truncated line") << QByteArray("Title:title:a:b:c:d:SEA") << 0;
    // A text holding only comments has no field, and that also counts as a failure.
    QTest::newRow("only comments") << QByteArray("# nothing here\n") << 0;
    // Two fields are read before the text runs out of colons.
    QByteArray binary;
    // Two fields are read before the colons run out.
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 89 + 3) % 256));
    QTest::newRow("binary") << binary << 2;
}

void TestMetadataFetch::badAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(qint32, fieldsKept);
    m_server->server().setFault(kConfigPath, Fault::body(body, "text/plain"));
    Metadata meta(Inet::instance());
    meta.HomeInURL = m_server->baseUrl();
    meta.Rootdir = QStringLiteral("/maps");
    // Each bad answer shows the parse message exactly once.
    QVERIFY(!meta.getConfigFile());
    QCOMPARE(describe(m_prompt), QStringList{kParseMessage});
    QCOMPARE(meta.countFields, fieldsKept);
}

void TestMetadataFetch::requestStillExecutingAsksToCancelAndRetry_data()
{
    QTest::addColumn<Prompt::Answer>("answer");
    QTest::addColumn<bool>("loaded");

    // Yes cancels the waiting request and retries, so both fields load; No gives up and loads
    // nothing.
    QTest::newRow("Yes: the waiting request is cancelled") << Prompt::Answer::Yes << true;
    QTest::newRow("No: nothing is loaded") << Prompt::Answer::No << false;
}

void TestMetadataFetch::requestStillExecutingAsksToCancelAndRetry()
{
    QFETCH(Prompt::Answer, answer);
    QFETCH(bool, loaded);

    // A request that never ends by itself holds the component while the
    // configuration is asked for from an event handler.
    m_server->server().setFault(QStringLiteral("/slow.txt"), Fault::slowBody());
    Inet &inet = Inet::instance();
    // Changes the shared instance; cleanup restores its time-out after this test.
    inet.setRequestTimeout(0);
    // The next question shown is answered with this row's answer.
    m_prompt.answerNext(answer);

    Metadata meta(Inet::instance());
    meta.HomeInURL = m_server->baseUrl();
    meta.Rootdir = QStringLiteral("/maps");
    // Starts as the opposite of the expected value, so the check below proves the handler ran.
    bool result = !loaded;
    // Runs from the event loop while openUrl below is still waiting, so getConfigFile finds the
    // component busy and asks its question.
    QTimer::singleShot(0, this, [&] {
        result = meta.getConfigFile();
        inet.cancel(); // ends the slow request when the answer was No
    });
    // In both rows the slow request ends with CancelledRequest: either through the Yes answer or
    // through inet.cancel() after No.
    QCOMPARE(errorNumberOf([&] { inet.openUrl(m_server->baseUrl() + QStringLiteral("/slow.txt")); }),
             CancelledRequest);

    QCOMPARE(result, loaded);
    // Yes loads both fields; No leaves none.
    QCOMPARE(meta.countFields, loaded ? 2 : 0);
    // Exactly one question is asked, offering Yes and No.
    QCOMPARE(describe(m_prompt),
             QStringList{describe(QStringLiteral("Still executing last request. Would you like to cancel the request "
                                                 "and retry?"),
                                  QStringLiteral("Error"), Prompt::Buttons::YesNo, Prompt::Icon::None)});
}

QTEST_GUILESS_MAIN(TestMetadataFetch)
#include "tst_metadata_fetch.moc"
