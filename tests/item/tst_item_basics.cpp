// An item's own rules that need no server: defaults, media type, the last
// segment of an address, and the page accessor of an item without pages.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ItemsTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace ItemsTest;

// Covers rules of Item that need no server: what construction and Init set, how a file name and a
// media type are cut from an address, and returnLeaf on an item without pages.
class TestItemBasics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void creationDefaults();
    void initKeepsWhatItIsGiven();
    void extractFileName_data();
    void extractFileName();
    void extractFileNameOverflowsBeyond16Bits();
    void returnMediaType_data();
    void returnMediaType();
    void noPagesWithoutACompoundObject();

private:
    PrivateTempDir m_temp;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_scoped;
};

void TestItemBasics::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestItemBasics::creationDefaults()
{
    // Built with a session, the item creates its working folder; the prompt staying empty shows
    // that construction raises no message.
    Item item(testSession());
    QVERIFY(item.bDisplay);
    QVERIFY(!item.bParentMeta);
    QCOMPARE(item.itemParent, nullptr);
    QCOMPARE(item.lPages, 0);
    QVERIFY(item.szIconFile.isEmpty());
    QVERIFY(item.szObjectFile.isEmpty());
    // The private download folder inside the temporary directory, without a
    // trailing separator.
    QVERIFY(!item.workingDir.isEmpty());
    QVERIFY(!item.workingDir.endsWith(u'/'));
    QVERIFY(QFileInfo(item.workingDir).isDir());
    QVERIFY(QDir::cleanPath(item.workingDir).startsWith(QDir::cleanPath(m_temp.path())));
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestItemBasics::initKeepsWhatItIsGiven()
{
    // Inet::instance() is shared across the process, so requests are counted as a difference from
    // this snapshot.
    const quint64 requestsBefore = Inet::instance().requestCount();
    auto meta = std::make_shared<Metadata>();
    Item item;
    // Init succeeds with a Metadata that never loaded a configuration.
    QVERIFY(item.Init(QStringLiteral("Historic Maps"), QStringLiteral("http://h/icons/a.png"),
                      QStringLiteral("http://h/objects/a.jpg"), QStringLiteral("p-1"), meta));
    QCOMPARE(item.szCollection, QStringLiteral("Historic Maps"));
    QCOMPARE(item.szIconURL, QStringLiteral("http://h/icons/a.png"));
    QCOMPARE(item.szObjectURL, QStringLiteral("http://h/objects/a.jpg"));
    QCOMPARE(item.szMetadataPtr, QStringLiteral("p-1"));
    // Nothing is fetched for an ordinary object.
    QCOMPARE(Inet::instance().requestCount() - requestsBefore, quint64(0));
}

// The name is the text after the last slash; without a slash the first character is dropped, so
// "abc" gives "bc" and "x" gives an empty name.
void TestItemBasics::extractFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("address") << QStringLiteral("http://host/dir/b.jpg") << QStringLiteral("b.jpg");
    QTest::newRow("ends in a slash") << QStringLiteral("http://host/dir/") << QString();
    QTest::newRow("no slash drops the first character") << QStringLiteral("abc") << QStringLiteral("bc");
    QTest::newRow("only a leading slash") << QStringLiteral("/abc") << QStringLiteral("abc");
    QTest::newRow("slash in second position") << QStringLiteral("a/bc") << QStringLiteral("bc");
    // The query is not parsed: the last slash inside it decides the name.
    QTest::newRow("query kept") << QStringLiteral("http://h/get?file=a/b.jpg&x=1")
                                << QStringLiteral("b.jpg&x=1");
    QTest::newRow("one character") << QStringLiteral("x") << QString();
}

void TestItemBasics::extractFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    Item item;
    QCOMPARE(item.extractFileName(path), name);
}

void TestItemBasics::extractFileNameOverflowsBeyond16Bits()
{
    Item item;
    const QString longest = QStringLiteral("http://h/") + QString(32767 - 9, u'a');
    QCOMPARE(item.extractFileName(longest), QString(32767 - 9, u'a'));
    QCOMPARE(errorNumberOf([&] { item.extractFileName(longest + u'a'); }), ErrorNumber::Overflow);
}

// The type is the upper-cased text after the last dot anywhere in the address:
// "host.example/objects/42" gives "EXAMPLE/OBJECTS/42", a query's ".png" wins, and no dot gives an
// empty type.
void TestItemBasics::returnMediaType_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("type");

    QTest::newRow("jpg") << QStringLiteral("http://h/a/b.jpg") << QStringLiteral("JPG");
    QTest::newRow("Xml in mixed case") << QStringLiteral("http://h/a/b.Xml") << QStringLiteral("XML");
    QTest::newRow("no dot") << QStringLiteral("objects/42") << QString();
    QTest::newRow("dot only in the host") << QStringLiteral("http://host.example/objects/42")
                                          << QStringLiteral("EXAMPLE/OBJECTS/42");
    QTest::newRow("query included") << QStringLiteral("http://h/get.exe?id=1.png") << QStringLiteral("PNG");
}

void TestItemBasics::returnMediaType()
{
    QFETCH(QString, address);
    QFETCH(QString, type);
    Item item;
    item.szObjectURL = address;
    QCOMPARE(item.returnMediaType(), type);
}

// Without a compound object, indexes 0 and 1 return nullptr and -1 raises; after lPages is set to
// 5, index 3 raises as well.
void TestItemBasics::noPagesWithoutACompoundObject()
{
    Item item;
    QCOMPARE(item.returnLeaf(0), nullptr);
    QCOMPARE(item.returnLeaf(1), nullptr);
    QCOMPARE(errorNumberOf([&] { item.returnLeaf(-1); }), ErrorNumber::SubscriptOutOfRange);
    // A count written from outside does not invent pages.
    item.lPages = 5;
    QCOMPARE(errorNumberOf([&] { item.returnLeaf(3); }), ErrorNumber::SubscriptOutOfRange);
}

QTEST_GUILESS_MAIN(TestItemBasics)
#include "tst_item_basics.moc"
