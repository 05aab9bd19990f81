// A collection's items: what addItem makes and fetches, and the two views
// (all items, displayed items) with their numbering from 1.

#include "collection/ContentCollection.h"
#include "platform/WorkingFolder.h"
#include "collection/Metadata.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ServedTest.h"
#include "ServerThread.h"

#include <QTest>

using namespace ItemsTest;

// Runs ContentCollection against a local server that serves m_data. Items are added by address,
// then the test checks what each item fetched, read from the server's request log, and how the two
// numberings count the items. m_temp, m_server, m_prompt and serve are inherited, since they are
// not declared here.
class TestCollectionItems : public QObject, protected ServedTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void newCollectionIsEmpty();
    void addItemMakesAndFetchesTheItem();
    void itemsAndDisplayedItems();
    void failedCompoundItemStaysInTheList();

private:
    // Builds a collection on the shared working folder with alias "/c" and runs Initialize and
    // retrieveMetadataFields. It then clears the request log, so that each test sees only the
    // requests its items make.
    std::unique_ptr<ContentCollection> loadedCollection();

    DataFolder m_data;
};

void TestCollectionItems::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_data.isValid());
    // The catalogue names "/c" "Prints", and every item takes that name as its szCollection.
    QVERIFY(m_data.write(QStringLiteral("/catalog.txt"), QStringLiteral(">Catalog\n/c\tPrints\tx\n")));
    // Two fields, Title then Place. returnMetadata(1) reads the second of them, so it yields the
    // place, "Bern".
    QVERIFY(m_data.write(QStringLiteral("/c/index/etc/config.txt"),
                         QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:1\nPlace:place:a:b:c:d:no:SHOW:1\n")));
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        QVERIFY(m_data.write(QStringLiteral("/c/desc/%1.xml").arg(name),
                             QStringLiteral("<record><title>Item %1</title><place>Bern</place></record>").arg(name)));
        QVERIFY(m_data.write(QStringLiteral("/c/thumbs/%1.png").arg(name), QByteArray("icon of ") + name.toLatin1()));
        QVERIFY(m_data.write(QStringLiteral("/c/image/%1.jpg").arg(name), QByteArray("image of ") + name.toLatin1()));
    }
    // A compound-object description that addItem reports as an unsupported document type.
    QVERIFY(m_data.write(QStringLiteral("/c/cpd/odd.xml"), QStringLiteral("<compoundobject>Scroll</compoundobject>")));
    serve(m_data.root());
}

// Clears the log and the messages left by the previous test. The server and its data stay up for
// the whole run.
void TestCollectionItems::init()
{
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

std::unique_ptr<ContentCollection> TestCollectionItems::loadedCollection()
{
    auto c = std::make_unique<ContentCollection>(WorkingFolder::instance());
    c->szURL = m_server->baseUrl();
    c->szRootdir = QStringLiteral("/c");
    // qFatal ends the whole program if the collection cannot be loaded, since every test that uses
    // this needs it.
    if (!c->Initialize(Inet::instance()) || !c->retrieveMetadataFields())
        qFatal("test collection not loaded");
    m_server->server().clearRequestLog();
    return c;
}

// A default-constructed collection, with no working folder and no server address.
void TestCollectionItems::newCollectionIsEmpty()
{
    ContentCollection c;
    QCOMPARE(c.numItems(), 0);
    QCOMPARE(c.numItemsDis(), 0);
    // With no items, positions 0 and 1 give null and position 2 raises. In general, positions 0 to
    // numItems()+1 give null or an item, and anything outside that range raises
    // SubscriptOutOfRange.
    QCOMPARE(c.retrieveItem(0), nullptr);
    QCOMPARE(c.retrieveItem(1), nullptr);
    QCOMPARE(errorNumberOf([&] { c.retrieveItem(2); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(c.retrieveDisItem(1), nullptr);
    // meta exists even before any configuration has been fetched.
    QVERIFY(c.meta);
}

void TestCollectionItems::addItemMakesAndFetchesTheItem()
{
    const auto c = loadedCollection();
    const QString base = m_server->baseUrl();
    QVERIFY(c->addItem(base + QStringLiteral("/c/image/a.jpg"), base + QStringLiteral("/c/thumbs/a.png"),
                       QStringLiteral("a")));
    QCOMPARE(c->numItems(), 1);
    const std::shared_ptr<Item> item = c->retrieveItem(1);
    QVERIFY(item);
    QCOMPARE(item->szCollection, QStringLiteral("Prints"));
    QCOMPARE(item->szObjectURL, base + QStringLiteral("/c/image/a.jpg"));
    QCOMPARE(item->szIconURL, base + QStringLiteral("/c/thumbs/a.png"));
    QCOMPARE(item->szMetadataPtr, QStringLiteral("a"));
    QVERIFY(item->bDisplay);

    // Its description first, then its thumbnail; the object waits until asked for.
    QCOMPARE(m_server->server().requestLog(),
             (QStringList{QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/c&QELPSHOWHIDE=yes&QELPPTR=a"),
                          QStringLiteral("/c/thumbs/a.png")}));
    // The title and the place come from the fetched description, and the icon file holds the bytes
    // served for a.png.
    QCOMPARE(item->returnTitle(), QStringLiteral("Item a"));
    QCOMPARE(item->returnMetadata(1), QStringLiteral("Bern"));
    QFile icon(item->szIconFile);
    QVERIFY(icon.open(QIODevice::ReadOnly));
    QCOMPARE(icon.readAll(), QByteArray("icon of a"));
    // The object is not fetched yet, so its local file name is still empty.
    QVERIFY(item->szObjectFile.isEmpty());
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestCollectionItems::itemsAndDisplayedItems()
{
    const auto c = loadedCollection();
    const QString base = m_server->baseUrl();
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        QVERIFY(c->addItem(base + QStringLiteral("/c/image/%1.jpg").arg(name),
                           base + QStringLiteral("/c/thumbs/%1.png").arg(name), name));
    }
    const std::shared_ptr<Item> a = c->retrieveItem(1);
    const std::shared_ptr<Item> b = c->retrieveItem(2);
    const std::shared_ptr<Item> third = c->retrieveItem(3);
    // Hiding an item changes only the displayed numbering; the item keeps its position in
    // retrieveItem.
    b->bDisplay = false;

    QCOMPARE(c->numItems(), 3);
    QCOMPARE(c->numItemsDis(), 2);
    QCOMPARE(b->szMetadataPtr, QStringLiteral("b"));
    // retrieveDisItem counts only items whose bDisplay is set. With b hidden, displayed item 1 is
    // a and displayed item 2 is the third item.
    QCOMPARE(c->retrieveDisItem(1), a);
    QCOMPARE(c->retrieveDisItem(2), third);
    QCOMPARE(c->retrieveDisItem(3), nullptr);
    QCOMPARE(c->retrieveDisItem(0), nullptr);
    // Displayed positions outside 1 to numItemsDis() give null and never raise, unlike
    // retrieveItem.
    QCOMPARE(c->retrieveDisItem(-1), nullptr);
    QCOMPARE(c->retrieveItem(0), nullptr);
    QCOMPARE(c->retrieveItem(4), nullptr);
    // With 3 items, positions 0 and 4 give null, while 5 and -1 raise.
    QCOMPARE(errorNumberOf([&] { c->retrieveItem(5); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { c->retrieveItem(-1); }), ErrorNumber::SubscriptOutOfRange);
}

// addItem returns false for the unsupported compound object but still appends the item, with
// lPages at 0, and shows one failure message.
void TestCollectionItems::failedCompoundItemStaysInTheList()
{
    const auto c = loadedCollection();
    const QString base = m_server->baseUrl();
    QVERIFY(!c->addItem(base + QStringLiteral("/c/cpd/odd.xml"), base + QStringLiteral("/c/thumbs/a.png"),
                        QStringLiteral("a")));
    QCOMPARE(c->numItems(), 1);
    const std::shared_ptr<Item> item = c->retrieveItem(1);
    QCOMPARE(item->lPages, 0);
    QCOMPARE(describe(m_prompt), QStringList{failure(QStringLiteral("Error: Unsupported Document Type."))});
    // Its own description and thumbnail are fetched all the same.
    QCOMPARE(item->returnTitle(), QStringLiteral("Item a"));
    QVERIFY(!item->szIconFile.isEmpty());
}

QTEST_GUILESS_MAIN(TestCollectionItems)
#include "tst_collection_items.moc"
