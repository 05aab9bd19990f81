// A compound object whose pages are compound objects in turn, each level at
// an address of its own: one favourite made on its own (not by a loading,
// whose favourites share their budget) makes at most 10,000 pages over all
// levels, and reaching that bound is said once.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "CollectionsFolder.h"
#include "CompoundDocuments.h"
#include "ServedTest.h"
#include "ServerThread.h"

#include <QTest>

using namespace ItemsTest;

class TestCompoundPageLimit : public QObject, protected ServedTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fanOut_data();
    void fanOut();

private:
    std::unique_ptr<Item> favourite(const QString &path, bool *ok);

    CollectionsFolder m_folder;
};

void TestCompoundPageLimit::initTestCase()
{
    QVERIFY(m_temp.isValid());
    serve(m_folder.root());
}

void TestCompoundPageLimit::init()
{
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

// Made as a collection makes it: Init, then its own description.
std::unique_ptr<Item> TestCompoundPageLimit::favourite(const QString &path, bool *ok)
{
    auto meta = std::make_shared<Metadata>(Inet::instance());
    meta->HomeInURL = m_server->baseUrl();
    meta->Rootdir = QStringLiteral("/a");
    if (!meta->getConfigFile())
        qFatal("test configuration not loaded");
    m_server->server().clearRequestLog();
    auto item = std::make_unique<Item>(testSession(m_server->baseUrl()));
    *ok = item->Init(QStringLiteral("Alpha"), m_server->baseUrl() + QStringLiteral("/a/thumb/1.png"),
                     m_server->baseUrl() + path, QStringLiteral("1"), meta);
    item->downloadMetadata(meta);
    return item;
}

void TestCompoundPageLimit::fanOut_data()
{
    QTest::addColumn<int>("fanOut");         // pages of each compound object
    QTest::addColumn<int>("levels");         // documents, each the pages of the one before; the last one's pages are images
    QTest::addColumn<int>("pages");          // the favourite's own pages
    QTest::addColumn<int>("allPages");       // over all levels
    QTest::addColumn<int>("requests");       // at the server, the favourite's own document and description included
    QTest::addColumn<QStringList>("messages");

    const QString tooLarge = QStringLiteral("Compound object too large: only its first 10000 pages were read.");
    const QString tooDeep = QStringLiteral("Compound objects nested too deeply.");
    // Every page fetches its description, and a compound page its document.
    QTest::newRow("1,110 pages are made whole") << 10 << 3 << 10 << 1110 << 2 + 1110 + 110 << QStringList();
    // 10 + 100 + 1,000 + 10,000 pages, made depth first: each of the first
    // nine pages of the favourite brings 1,110 pages of its own; the tenth
    // is the 10,000th page, so its document is not fetched.
    QTest::newRow("11,110 pages stop at the 10,000th")
        << 10 << 4 << 10 << 10000 << 2 + 10000 + 9 * 111 << QStringList{failure(tooLarge)};
    // Pages 8 levels below the favourite are refused: 256 of them, one message.
    QTest::newRow("2 a level down to the nesting limit")
        << 2 << 10 << 2 << 510 << 2 + 510 + 254 << QStringList{failure(tooDeep)};
    // 4 a level would make 87,380 pages down to the nesting limit. The first
    // page of the favourite alone would bring 21,844: the 10,000 are all its
    // own, and 2,503 of them are above the limit and made before the last one.
    QTest::newRow("4 a level down to the nesting limit")
        << 4 << 10 << 1 << 10000 << 2 + 10000 + 2503 << QStringList{failure(tooDeep), failure(tooLarge)};
}

void TestCompoundPageLimit::fanOut()
{
    QFETCH(int, fanOut);
    QFETCH(int, levels);
    QFETCH(int, pages);
    QFETCH(int, allPages);
    QFETCH(int, requests);
    QFETCH(QStringList, messages);
    // Level n lives at /a/cpd/fan<levels>-<n>.xml; its pages are all level n + 1.
    const auto level = [&](int n) { return QStringLiteral("/a/cpd/fan%1-%2-%3.xml").arg(fanOut).arg(levels).arg(n); };
    for (int n = 1; n <= levels; ++n)
        m_folder.write(level(n).mid(1), monograph(fanOut, n < levels ? level(n + 1) : QStringLiteral("/a/image/1.jpg")));

    bool ok = false;
    const auto item = favourite(level(1), &ok);

    QVERIFY(ok);
    QCOMPARE(m_server->server().requestLog().size(), requests);
    QCOMPARE(describe(m_prompt), messages);
    QCOMPARE(item->lPages, pages);
    QCOMPARE(pagesBelow(*item), allPages);
}

QTEST_GUILESS_MAIN(TestCompoundPageLimit)
#include "tst_compound_page_limit.moc"
