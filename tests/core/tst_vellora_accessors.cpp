// The host's numbering of items across collections, and the getters.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "ServerThread.h"

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "platform/NumberedError.h"
#include "RecordingPrompt.h"

#include <QtTest>

// Checks Vellora's numbering and getters after one shared wizard run. initTestCase loads six
// favourites from /a, /b and /c, and the chooser script unticks /b's only item. The 1-based
// numbers passed to the item getters therefore count displayed items only: 1 to 3 are in /a and 4
// to 5 are in /c. Every test reads the same Vellora object without running it again, so the tests
// depend on no order among themselves. Numbers outside 1..5 make the item getters raise, while the
// collection-level getters still answer.
class TestVelloraAccessors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void numberingSkipsCollectionsWithoutDisplayedItems_data();
    void numberingSkipsCollectionsWithoutDisplayedItems();
    void numbersOutsideTheRangeNameNoItem_data();
    void numbersOutsideTheRangeNameNoItem();
    void metadataOfTheItemsCollection();
    void fieldNameBeyondTheDisplayedFieldsIsTheSpareEntry();

private:
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<ScriptedScreens> m_screens;
    // Built once in initTestCase and kept until cleanupTestCase; the tests only read its state.
    std::unique_ptr<Vellora> m_vellora;
};

// Collections /a, /b, /c with 3, 0 and 2 displayed items: /b's only item is
// unticked on the summary page, as the chooser would do.
void TestVelloraAccessors::initTestCase()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("a"), 2),
                            CollectionsFolder::line(QStringLiteral("b"), 1), CollectionsFolder::line(QStringLiteral("a"), 3),
                            CollectionsFolder::line(QStringLiteral("c"), 1), CollectionsFolder::line(QStringLiteral("c"), 2)});
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_screens->url = m_server->baseUrl();
    // Collections are numbered in order of first appearance, so collections[1] is /b and
    // retrieveItem(1) is its only item; after this /b has no displayed item and contributes no
    // number.
    m_screens->onChoose = [](CollectionArray &collections, qint32) { collections[1]->retrieveItem(1)->bDisplay = false; };
    m_vellora = std::make_unique<Vellora>();
    VelloraSeams::attachScreens(*m_vellora, *m_screens);
    // The prompt is installed only for the run; a message count of zero shows the run raised no
    // message box.
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    QVERIFY(m_vellora->startWizard(11));
    QCOMPARE(prompt.messages().size(), 0);
}

void TestVelloraAccessors::cleanupTestCase()
{
    // The Vellora object is released before the server it fetched from; the folder and screens go
    // with the test object.
    m_vellora.reset();
    m_server.reset();
}

void TestVelloraAccessors::numberingSkipsCollectionsWithoutDisplayedItems_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<qint32>("fields");
    // The fields column counts displayed fields: two in /a (Title, Creator) and one in /c.
    QTest::newRow("1") << 1 << "T a1" << "Alpha" << 2;
    QTest::newRow("3") << 3 << "T a3" << "Alpha" << 2;
    // Number 4 is 3 displayed items from /a, plus 0 from /b, plus 1, so it is /c's first item.
    QTest::newRow("4 is the third collection's first") << 4 << "T c1" << "Gamma" << 1;
    QTest::newRow("5") << 5 << "T c2" << "Gamma" << 1;
}

void TestVelloraAccessors::numberingSkipsCollectionsWithoutDisplayedItems()
{
    QFETCH(qint32, number);
    QFETCH(QString, title);
    QFETCH(QString, collection);
    QFETCH(qint32, fields);

    QCOMPARE(m_vellora->returnNumItems(), 5);
    QCOMPARE(m_vellora->iItemCount, 6); // every loaded favourite, displayed or not
    const std::shared_ptr<Item> item = m_vellora->getItem(number);
    QVERIFY(item);
    QCOMPARE(item->szCollection, collection);
    QCOMPARE(m_vellora->getTitle(number), title);
    QCOMPARE(m_vellora->numMetadataFields(number), fields);
    // Field 0 is Title in both collections, so its value must equal getTitle for the same number.
    QCOMPARE(m_vellora->getMetadataFieldName(number, 0), QStringLiteral("Title"));
    QCOMPARE(m_vellora->getMetadata(number, 0), title);
    QCOMPARE(m_vellora->getMediaType(number), QStringLiteral("JPG"));
    // getObject returns the item's szObjectFile, and the file must exist on disk, which shows the
    // object was fetched.
    const QString object = m_vellora->getObject(number);
    QCOMPARE(object, item->szObjectFile);
    QVERIFY(QFileInfo(object).isFile());
}

void TestVelloraAccessors::numbersOutsideTheRangeNameNoItem_data()
{
    QTest::addColumn<qint32>("number");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    // Six favourites were loaded, but only five are displayed, so 6 is already out of range.
    QTest::newRow("one past the last") << 6;
    QTest::newRow("far beyond") << 1000;
}

void TestVelloraAccessors::numbersOutsideTheRangeNameNoItem()
{
    QFETCH(qint32, number);
    QVERIFY(m_vellora->getItem(number) == nullptr);
    // Each getter is wrapped so it runs in its own try block; one that returns normally ends the
    // test through QFAIL.
    const std::function<void()> getters[] = {
        [&] { m_vellora->getObject(number); },
        [&] { m_vellora->getTitle(number); },
        [&] { m_vellora->getMediaType(number); },
        [&] { m_vellora->getMetadata(number, 0); },
    };
    for (const auto &getter : getters) {
        try {
            getter();
            QFAIL("a getter of no item must raise");
        } catch (const NumberedError &e) {
            QCOMPARE(e.number(), 91);
        }
    }
    // The collection-level getters answer for collection 0.
    QCOMPARE(m_vellora->numMetadataFields(number), 2);
}

void TestVelloraAccessors::metadataOfTheItemsCollection()
{
    // Collection /a displays Title and Creator; Notes, between them, is not displayed.
    QCOMPARE(m_vellora->getMetadataFieldName(2, 1), QStringLiteral("Creator"));
    // Index 1 is the second displayed field, so the undisplayed Notes is skipped and item 2's
    // Creator value is read.
    QCOMPARE(m_vellora->getMetadata(2, 1), QStringLiteral("C a2"));
}

void TestVelloraAccessors::fieldNameBeyondTheDisplayedFieldsIsTheSpareEntry()
{
    // An index at or past the displayed field count gives an empty string rather than an error:
    // index 2 for item 1 in /a, and index 1 or 7 for item 4 in /c.
    QCOMPARE(m_vellora->getMetadataFieldName(1, 2), QString());
    QCOMPARE(m_vellora->getMetadataFieldName(4, 1), QString());
    QCOMPARE(m_vellora->getMetadataFieldName(4, 7), QString());
    // getMetadata past the last displayed field of /c is empty as well.
    QCOMPARE(m_vellora->getMetadata(4, 1), QString());
}

QTEST_MAIN(TestVelloraAccessors)
#include "tst_vellora_accessors.moc"
