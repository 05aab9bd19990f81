// A collection looks up its name in the server's catalogue and loads its
// field configuration; every failure of the lookup ends in one message.

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "platform/http/Inet.h"
#include "ItemsTestSupport.h"
#include "ServerThread.h"

#include <QTcpServer>
#include <QTest>
#include <QUrl>

using namespace ItemsTest;
using namespace std::chrono_literals;

// Registers Fault so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Fault)

namespace {

// Where the server keeps the catalogue. It is also the only request logged by a successful lookup.
const QString kCatalog = QStringLiteral("/catalog.txt");
// Appended to the description of every failure that ends the name lookup.
const QString kSuffix = QStringLiteral(" while attempting to get Collection Name.");
// The message shown when no name could be read: the entry is missing, the entry is unreadable, or
// the text is not a catalogue.
const QString kNoName = failure(QStringLiteral("Error Parsing Catalog File") + kSuffix);

} // namespace

// Runs Initialize against a local server. The tests check the name found, the requests made, which
// Inet component carries them and the messages for each failing catalogue or fetch, then check the
// configuration fetched afterwards.
class TestCollectionLookup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void nameFoundInTheCatalogue();
    void keepsTheComponentItIsGiven();
    void lookupFailures_data();
    void lookupFailures();
    void fetchFailureShowsItsDescription_data();
    void fetchFailureShowsItsDescription();
    void emptyAnswerIsNoCatalogue();
    void configurationLoaded();
    void configurationFailureStillCountsAsDone_data();
    void configurationFailureStillCountsAsDone();

private:
    // Makes a collection aimed at the local server with its alias set but nothing fetched;
    // Initialize performs the lookup.
    std::unique_ptr<ContentCollection> collection(const QString &alias) const;

    DataFolder m_data;
    // One server serves every test; init clears its faults and its log.
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
    // Installs m_prompt for the whole run. It is created in initTestCase, after m_prompt already
    // exists.
    std::unique_ptr<ScopedPrompt> m_scoped;
};

void TestCollectionLookup::initTestCase()
{
    QVERIFY(m_data.isValid());
    // A comment comes before the marker, and each entry has further columns after its name.
    QVERIFY(m_data.write(kCatalog, QStringLiteral("# collections\n>Catalog\n/maps\tHistoric Maps\tmaps\t1998\n"
                                                  "/z\tZ\u00fcrich\tz\t2001\n")));
    // Only "/maps" gets a configuration file; "/z" is answered with the server's not-found page.
    QVERIFY(m_data.write(QStringLiteral("/maps/index/etc/config.txt"),
                         QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:1\n")));
    m_server = std::make_unique<ServerThread>(m_data.root());
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestCollectionLookup::init()
{
    // Without this, a fault set by an earlier row would still be served.
    m_server->server().clearFaults();
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

std::unique_ptr<ContentCollection> TestCollectionLookup::collection(const QString &alias) const
{
    auto c = std::make_unique<ContentCollection>();
    c->szURL = m_server->baseUrl();
    c->szRootdir = alias;
    return c;
}

void TestCollectionLookup::nameFoundInTheCatalogue()
{
    const auto maps = collection(QStringLiteral("/maps"));
    QVERIFY(maps->Initialize(Inet::instance()));
    QCOMPARE(maps->szCollectionName, QStringLiteral("Historic Maps"));
    // Initialize fetches only the catalogue; the configuration is requested later, by
    // retrieveMetadataFields.
    QCOMPARE(m_server->server().requestLog(), QStringList{kCatalog});

    const auto zurich = collection(QStringLiteral("/z"));
    QVERIFY(zurich->Initialize(Inet::instance()));
    QCOMPARE(zurich->szCollectionName, QStringLiteral("Z\u00fcrich"));
    QCOMPARE(describe(m_prompt), QStringList{});
}

// Initialize uses the Inet it is given. Its one request counts on own, the shared instance's count
// stays unchanged, and own's time-out is left at 7.
void TestCollectionLookup::keepsTheComponentItIsGiven()
{
    Inet own;
    // The catalogue request inherits the component's time-out as it is.
    own.setRequestTimeout(7);
    const auto maps = collection(QStringLiteral("/maps"));
    const quint64 sharedBefore = Inet::instance().requestCount();
    QVERIFY(maps->Initialize(own));
    QCOMPARE(own.requestCount(), quint64(1));
    QCOMPARE(Inet::instance().requestCount(), sharedBefore);
    QCOMPARE(own.requestTimeout(), 7);
}

void TestCollectionLookup::lookupFailures_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QByteArray>("catalogue"); // served instead of the file; empty: the file
    QTest::addColumn<QStringList>("messages");

    // Shown before kNoName when the served text lacks the marker.
    const QString invalid = describe(QStringLiteral("Error: Invalid Catalog File."), QStringLiteral("Error"),
                                     Prompt::Buttons::Ok, Prompt::Icon::None);
    // Alias matching is exact, so "/MAPS" fails just as "/nowhere" does.
    QTest::newRow("no entry for the alias") << QStringLiteral("/nowhere") << QByteArray() << QStringList{kNoName};
    QTest::newRow("alias in another letter case") << QStringLiteral("/MAPS") << QByteArray() << QStringList{kNoName};
    QTest::newRow("marker and no entries") << QStringLiteral("/maps") << QByteArray(">Catalog\n")
                                           << QStringList{kNoName};
    QTest::newRow("not a catalogue") << QStringLiteral("/maps") << QByteArray("<html>Welcome</html>")
                                     << QStringList{invalid, kNoName};
    // A tab-less entry or a truncated one gives the same kNoName message as a missing entry,
    // because each produces the parser's "Error Parsing Catalog File" description.
    QTest::newRow("entry without tabs") << QStringLiteral("/maps") << QByteArray(">Catalog\n/maps Historic Maps\n")
                                        << QStringList{kNoName};
    QTest::newRow("truncated in the matching entry")
        << QStringLiteral("/maps") << QByteArray(">Catalog\n/z\tZ\tz\n/maps\tHistoric Ma") << QStringList{kNoName};
    // The 9 bytes of the marker plus 6000 lines of 7 bytes make 42009 characters, which is above
    // the 32767 the parser accepts. The message is therefore "Overflow" with the suffix.
    QTest::newRow("enormous") << QStringLiteral("/maps")
                              << QByteArray(">Catalog\n") + QByteArray("/x\tX\tx\n").repeated(6000)
                              << QStringList{failure(QStringLiteral("Overflow") + kSuffix)};
    QByteArray binary = ">CATALOG\n";
    for (int i = 0; i < 3000; ++i)
        binary.append(char((i * 53 + 1) % 256));
    // Binary text after the marker ends in an unreadable entry, so the message is kNoName.
    QTest::newRow("binary") << QStringLiteral("/maps") << binary << QStringList{kNoName};
}

void TestCollectionLookup::lookupFailures()
{
    QFETCH(QString, alias);
    QFETCH(QByteArray, catalogue);
    QFETCH(QStringList, messages);

    // An empty column leaves the real catalogue file to be served.
    if (!catalogue.isEmpty())
        m_server->server().setFault(kCatalog, Fault::body(catalogue, "text/plain; charset=utf-8"));
    const auto c = collection(alias);
    // Every row fails the lookup; only the messages shown differ.
    QVERIFY(!c->Initialize(Inet::instance()));
    QCOMPARE(describe(m_prompt), messages);
}

void TestCollectionLookup::fetchFailureShowsItsDescription_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("refused"); // the server's port is closed instead
    QTest::addColumn<int>("timeout"); // in units of a millisecond
    QTest::addColumn<QString>("description"); // %1: the server's host and port

    QTest::newRow("connection closed mid-answer")
        << Fault::closeMidBody() << false << 60000
        << QStringLiteral("The connection to %1 was closed before the answer was complete");
    // The delay far outlasts a 30-unit time-out, so the request ends by time-out before any answer
    // arrives.
    QTest::newRow("silent server") << Fault::delay(600000) << false << 30
                                   << QStringLiteral("The request to %1 timed out: nothing arrived for 30 seconds");
    QTest::newRow("connection refused") << Fault() << true << 60000
                                        << QStringLiteral("Could not connect to %1: the connection was refused");
}

void TestCollectionLookup::fetchFailureShowsItsDescription()
{
    QFETCH(Fault, fault);
    QFETCH(bool, refused);
    QFETCH(int, timeout);
    QFETCH(QString, description);

    const auto c = collection(QStringLiteral("/maps"));
    // Listens on a free local port, keeps its number and closes it, so that the connection is
    // refused.
    if (refused) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        c->szURL = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
    } else {
        m_server->server().setFault(kCatalog, fault);
    }
    // A component of its own, whose time unit is a millisecond.
    Inet inet;
    // With a 1 ms unit, 60000 gives the other rows a minute to fail on their own, while the silent
    // row gives up after 30 ms.
    inet.setTimeUnit(1ms);
    inet.setRequestTimeout(timeout);
    QVERIFY(!c->Initialize(inet));
    // %1 is filled with the host and port taken from szURL, so the refused row names the port that
    // was closed.
    QCOMPARE(describe(m_prompt), QStringList{failure(description.arg(QUrl(c->szURL).authority()) + kSuffix)});
}

void TestCollectionLookup::emptyAnswerIsNoCatalogue()
{
    // An empty body is treated like text without the marker: the invalid-catalogue message, then
    // kNoName.
    m_server->server().setFault(kCatalog, Fault::emptyBody());
    const auto c = collection(QStringLiteral("/maps"));
    QVERIFY(!c->Initialize(Inet::instance()));
    QCOMPARE(describe(m_prompt), (QStringList{describe(QStringLiteral("Error: Invalid Catalog File."),
                                                       QStringLiteral("Error"), Prompt::Buttons::Ok,
                                                       Prompt::Icon::None),
                                              kNoName}));
}

// After Initialize, retrieveMetadataFields copies the address and the alias into meta and fetches
// config.txt below the alias.
void TestCollectionLookup::configurationLoaded()
{
    const auto maps = collection(QStringLiteral("/maps"));
    QVERIFY(maps->Initialize(Inet::instance()));
    QVERIFY(maps->retrieveMetadataFields());
    QCOMPARE(maps->meta->HomeInURL, m_server->baseUrl());
    QCOMPARE(maps->meta->Rootdir, QStringLiteral("/maps"));
    QCOMPARE(maps->meta->countFields, 1);
    QCOMPARE(maps->meta->returnFieldName(0), QStringLiteral("Title"));
    QCOMPARE(m_server->server().requestLog(), (QStringList{kCatalog, QStringLiteral("/maps/index/etc/config.txt")}));
}

void TestCollectionLookup::configurationFailureStillCountsAsDone_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("emptyAnswer");
    QTest::addColumn<QString>("messageTitle");

    // "/z" has no configuration file, so the not-found page is parsed and fails with "Config
    // Error"; an empty answer fails with "Network Error".
    QTest::newRow("no configuration file") << QStringLiteral("/z") << false << QStringLiteral("Config Error");
    QTest::newRow("empty answer") << QStringLiteral("/maps") << true << QStringLiteral("Network Error");
}

void TestCollectionLookup::configurationFailureStillCountsAsDone()
{
    QFETCH(QString, alias);
    QFETCH(bool, emptyAnswer);
    QFETCH(QString, messageTitle);
    if (emptyAnswer)
        m_server->server().setFault(QStringLiteral("/maps/index/etc/config.txt"), Fault::emptyBody());

    const auto c = collection(alias);
    QVERIFY(c->Initialize(Inet::instance()));
    // retrieveMetadataFields returns true even though the configuration failed. Only the single
    // message and a countFields of 0 show the failure.
    QVERIFY(c->retrieveMetadataFields());
    QCOMPARE(c->meta->countFields, 0);
    QCOMPARE(m_prompt.messages().size(), 1);
    QCOMPARE(m_prompt.messages().first().title, messageTitle);
}

QTEST_GUILESS_MAIN(TestCollectionLookup)
#include "tst_collection_lookup.moc"
