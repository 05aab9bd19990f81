// A download or a description request started from an event handler while
// another request of the component waits further down the stack: the
// component is busy (35764). That is no failed attempt: the caller gets the
// component's error, nothing is written and the item keeps what it had.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "collection/MetadataInternals.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ItemsTestSupport.h"
#include "ServerThread.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace ItemsTest;

namespace {
const QString kHeldPath = QStringLiteral("/held.txt");
}

class TestItemBusyComponent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void callWhileAnotherRequestWaits_data();
    void callWhileAnotherRequestWaits();

private:
    PrivateTempDir m_temp;
    DataFolder m_data;
    std::unique_ptr<ServerThread> m_server;
};

void TestItemBusyComponent::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_data.write(QStringLiteral("/c/thumbs/1.png"), QByteArray("icon")));
    QVERIFY(m_data.write(QStringLiteral("/c/image/1.jpg"), QByteArray("object")));
    QVERIFY(m_data.write(QStringLiteral("/c/desc/1.xml"), QByteArray("<title>One</title>")));
    QVERIFY(m_data.write(kHeldPath, QByteArray("held")));
    m_server = std::make_unique<ServerThread>(m_data.root());
    // The request further down never gets its answer in time: the test ends it.
    m_server->server().setFault(kHeldPath, Fault::delay(60000));
}

void TestItemBusyComponent::callWhileAnotherRequestWaits_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("icon") << QStringLiteral("getIcon");
    QTest::newRow("object") << QStringLiteral("getObject");
    QTest::newRow("description") << QStringLiteral("downloadMetadata");
}

void TestItemBusyComponent::callWhileAnotherRequestWaits()
{
    QFETCH(QString, call);
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    Inet &inet = Inet::instance();

    auto meta = std::make_shared<Metadata>();
    QVERIFY(MetadataInternals::parseConfigFile(*meta, QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:x\n")));
    meta->HomeInURL = m_server->baseUrl();
    meta->Rootdir = QStringLiteral("/c");
    auto item = std::make_shared<Item>(testSession(m_server->baseUrl()));
    QVERIFY(item->Init(QStringLiteral("Prints"), m_server->baseUrl() + QStringLiteral("/c/thumbs/1.png"),
                       m_server->baseUrl() + QStringLiteral("/c/image/1.jpg"), QStringLiteral("1"), meta));
    const QStringList filesBefore = QDir(item->workingDir).entryList(QDir::Files);
    const quint64 requestsBefore = inet.requestCount();

    const std::map<QString, std::function<void()>> calls = {
        {QStringLiteral("getIcon"), [&] { item->getIcon(); }},
        {QStringLiteral("getObject"), [&] { item->getObject(); }},
        {QStringLiteral("downloadMetadata"), [&] { item->downloadMetadata(meta); }},
    };
    qint32 raised = -1;
    QTimer::singleShot(0, [&] {
        raised = errorNumberOf(calls.at(call));
        inet.cancel(); // ends the request further down
    });
    QCOMPARE(errorNumberOf([&] { inet.openUrl(m_server->baseUrl() + kHeldPath); }), CancelledRequest);

    QCOMPARE(raised, ErrorNumber::InetStillExecuting);
    QCOMPARE(inet.requestCount() - requestsBefore, quint64(1)); // only the request further down
    QCOMPARE(describe(prompt), QStringList{});
    QVERIFY(item->szIconFile.isEmpty());
    QVERIFY(item->szObjectFile.isEmpty());
    QCOMPARE(QDir(item->workingDir).entryList(QDir::Files), filesBefore);
    // No description was read: the item still has no records at all.
    QCOMPARE(errorNumberOf([&] { item->returnNumberofMetaDisplay(); }), ErrorNumber::SubscriptOutOfRange);

    // Once the component is free the same call works.
    QCOMPARE(errorNumberOf(calls.at(call)), 0);
    if (call == u"downloadMetadata")
        QCOMPARE(item->returnTitle(), QStringLiteral("One"));
    else
        QCOMPARE(QDir(item->workingDir).entryList(QDir::Files).size(), filesBefore.size() + 1);
}

QTEST_GUILESS_MAIN(TestItemBusyComponent)
#include "tst_item_busy_component.moc"
