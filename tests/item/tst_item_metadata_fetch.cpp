// Fetching an item's description from the sample server: the address, the
// four attempts while the answer is empty, and the time-out left behind.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ServedTest.h"
#include "ServerThread.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// The exact request downloadMetadata makes for pointer 101 under root /maps. It is matched against
// the request log and is the key faults are set on.
const QString kDescription = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");

} // namespace

// One server and one configuration serve every slot. init clears faults, the request log and
// prompts, so each slot counts only its own requests.
class TestItemMetadataFetch : public QObject, protected ServedTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void valuesFetchedFromTheServer();
    void emptyAnswers_data();
    void emptyAnswers();
    void silentServerGivesFalse();
    void noConfigurationGivesFalseWithoutARequest();

private:
    std::unique_ptr<Item> item(const QString &pointer = QStringLiteral("101"));
    int requests() const { return int(m_server->server().requestLog().size()); }

    // The configuration under test, loaded once from the server in initTestCase and shared by
    // every slot.
    std::shared_ptr<Metadata> m_meta;
};

void TestItemMetadataFetch::initTestCase()
{
    QVERIFY(m_temp.isValid());
    serve();
    m_meta = std::make_shared<Metadata>(Inet::instance());
    // The address and root directory must be set before getConfigFile, which fetches the
    // configuration from them.
    m_meta->HomeInURL = m_server->baseUrl();
    m_meta->Rootdir = QStringLiteral("/maps");
    QVERIFY(m_meta->getConfigFile());
}

void TestItemMetadataFetch::init()
{
    m_server->server().clearFaults();
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

void TestItemMetadataFetch::cleanup()
{
    Inet::instance().setTimeUnit(std::chrono::seconds(1));
}

// The pointer becomes QELPPTR in the description address. The icon address is left empty.
std::unique_ptr<Item> TestItemMetadataFetch::item(const QString &pointer)
{
    // Made with a configuration of its own: the description request and the
    // fields must come from the configuration that downloadMetadata is given.
    auto made = std::make_unique<Item>(testSession(m_server->baseUrl()));
    made->Init(QStringLiteral("Historic Maps"), QString(), m_server->baseUrl() + QStringLiteral("/maps/image/a.jpg"),
               pointer, std::make_shared<Metadata>());
    return made;
}

void TestItemMetadataFetch::valuesFetchedFromTheServer()
{
    const auto one = item();
    // Set to something other than ten, so the check below shows that downloadMetadata resets it.
    Inet::instance().setRequestTimeout(120);
    QCOMPARE(one->downloadMetadata(m_meta), QStringLiteral("True"));
    QCOMPARE(m_server->server().requestLog(), QStringList{kDescription});
    // Later requests that set none of their own inherit ten seconds.
    QCOMPARE(Inet::instance().requestTimeout(), 10);

    // The item shows as many fields as the configuration defines.
    QCOMPARE(one->returnNumberofMetaDisplay(), m_meta->countFields);
    QCOMPARE(one->returnTitle(), QStringLiteral("Z\u00fcrich und Umgebung"));
    QCOMPARE(one->returnMetadataFieldname(0), m_meta->returnFieldName(0));
    // The field is found by nickname, not by position.
    for (qint32 i = 0; i < m_meta->countFields; ++i) {
        if (m_meta->returnFieldNickName(i) == u"place")
            QCOMPARE(one->returnMetadata(i), QStringLiteral("Z\u00fcrich"));
    }
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemMetadataFetch::emptyAnswers_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("requestCount");
    QTest::addColumn<QString>("result");

    // A fault applies to the first n requests only when times(n) is given. With times(1) the
    // second request succeeds, giving 2 requests. With times(3) the fourth and last attempt
    // succeeds, giving 4. With no limit all four fail and the result is "False".
    QTest::newRow("always empty") << Fault::emptyBody() << 4 << QStringLiteral("False");
    QTest::newRow("empty three times") << Fault::emptyBody().times(3) << 4 << QStringLiteral("True");
    QTest::newRow("empty once") << Fault::emptyBody().times(1) << 2 << QStringLiteral("True");
    QTest::newRow("connection always closed") << Fault::closeMidBody() << 4 << QStringLiteral("False");
    // An error page is not the record's description: its <title> never becomes the item's title.
    QTest::newRow("error page always") << Fault::httpStatus(404) << 4 << QStringLiteral("False");
    QTest::newRow("error page once") << Fault::httpStatus(500).times(1) << 2 << QStringLiteral("True");
}

void TestItemMetadataFetch::emptyAnswers()
{
    QFETCH(Fault, fault);
    QFETCH(int, requestCount);
    QFETCH(QString, result);

    m_server->server().setFault(kDescription, fault);
    const auto one = item();
    QCOMPARE(one->downloadMetadata(m_meta), result);
    QCOMPARE(requests(), requestCount);
    // The time-out is left at ten even after a failure.
    QCOMPARE(Inet::instance().requestTimeout(), 10);
    // The field count comes from the configuration, so it holds even when the fetch failed.
    QCOMPARE(one->returnNumberofMetaDisplay(), m_meta->countFields);
    // The title is empty exactly when the result is "False".
    QCOMPARE(one->returnTitle().isEmpty(), result == u"False");
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemMetadataFetch::silentServerGivesFalse()
{
    // cleanup puts the one-second unit back.
    Inet::instance().setTimeUnit(std::chrono::milliseconds(1));
    m_server->server().setFault(kDescription, Fault::delay(600000));
    const auto one = item();
    // Counted where they start: a request given up on may reach the server late.
    const quint64 before = Inet::instance().requestCount();
    QCOMPARE(one->downloadMetadata(m_meta), QStringLiteral("False"));
    QCOMPARE(Inet::instance().requestCount() - before, quint64(4));
    QCOMPARE(one->returnTitle(), QString());
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemMetadataFetch::noConfigurationGivesFalseWithoutARequest()
{
    const auto one = item();
    QCOMPARE(one->downloadMetadata(nullptr), QStringLiteral("False"));
    QCOMPARE(requests(), 0);
    // Without a configuration the item has no fields to count, and asking raises
    // SubscriptOutOfRange.
    QCOMPARE(errorNumberOf([&] { one->returnNumberofMetaDisplay(); }), ErrorNumber::SubscriptOutOfRange);
}

QTEST_GUILESS_MAIN(TestItemMetadataFetch)
#include "tst_item_metadata_fetch.moc"
