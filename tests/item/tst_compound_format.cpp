// The compound-object description as it is read: which kind a document is,
// how its page entries are cut, and each page's address and record pointer.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "collection/MetadataInternals.h"
#include "item/CompoundKind.h"
#include "item/Item.h"
#include "item/ItemInternals.h"
#include "item/PagePointer.h"
#include "ServedTest.h"
#include "ServerThread.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// The kind whose word is `word`: a text holding only that word is of that kind.
const CompoundKind &kindNamed(const QString &word)
{
    // CompoundKinds::detect is handed the bare word and may still answer with another kind or with
    // none, so the returned kind's own word is compared with the input. qFatal then stops the
    // whole run, because a data row that names no known kind is a broken test rather than a
    // failure of the code under test.
    const CompoundKind *kind = CompoundKinds::detect(word);
    if (!kind || kind->word != word)
        qFatal("no such kind");
    return *kind;
}

// One page entry of `kind` with a relative address and a pointer.
QString entry(const CompoundKind &kind, const QString &address, const QString &pointer)
{
    // The entry is kind.entryStart, the address, kind.addressEnd, a desc element and
    // kind.entryEnd. The desc text keeps its ampersands escaped as in the XML and ends in the
    // pointer, directly before "</desc>". With pointer "p1" it ends in "QELPPTR=p1</desc>", and
    // pagePointer stops at the '<' and reads "p1".
    return kind.entryStart + address + kind.addressEnd + QStringLiteral("\n<desc>/cgi-bin/desc.exe?QELPROOT=/c&amp;")
           + QStringLiteral("QELPSHOWHIDE=yes&amp;QELPPTR=") + pointer + QStringLiteral("</desc>\n") + kind.entryEnd
           + QStringLiteral("\n");
}

// The kind's word goes into a type element so that detection on the whole document finds this same
// kind. The entries are joined with no separator because each already ends in a newline. With an
// empty list only the type element remains, which is the case noEntries relies on.
QString document(const CompoundKind &kind, const QStringList &entries)
{
    return QStringLiteral("<compoundobject><type>") + kind.word + QStringLiteral("</type>\n") + entries.join(QString())
           + QStringLiteral("</compoundobject>\n");
}

// These are the four words for which rows are made. threePages_data builds its rows from them,
// noEntries_data and pageAddressWithoutEndTag_data reuse threePages_data, and
// entryWithoutEndTag_data iterates them itself.
QStringList kindWords()
{
    return {QStringLiteral("Post Card"), QStringLiteral("Picture Cube"), QStringLiteral("Document"),
            QStringLiteral("Monograph")};
}

} // namespace

// ServedTest is a base, so it is constructed before m_data and m_meta. Its PrivateTempDir
// therefore points TMPDIR at the test's own folder before any member of this class is made.
class TestCompoundFormat : public QObject, protected ServedTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void kindOrder_data();
    void kindOrder();
    void pagePointerExtent_data();
    void pagePointerExtent();
    void threePages_data();
    void threePages();
    void noEntries_data();
    void noEntries();
    void entryWithoutEndTag_data();
    void entryWithoutEndTag();
    void pageAddressWithoutEndTag_data();
    void pageAddressWithoutEndTag();

private:
    // Each call returns a fresh item, so pages made by one data row never reach the next. Every
    // such item shares m_meta.
    std::unique_ptr<Item> compoundItem();

    DataFolder m_data;
    // One Metadata is shared by every item the tests make, configured once in initTestCase from a
    // single configuration line.
    std::shared_ptr<Metadata> m_meta;
};

void TestCompoundFormat::initTestCase()
{
    // ServedTest redirects the working folder into m_temp, so nothing else can be trusted to work
    // if that folder was not made.
    QVERIFY(m_temp.isValid());
    QVERIFY(m_data.isValid());
    for (int i = 1; i <= 3; ++i) {
        // The page descriptions must exist before serve(), which starts the server on
        // m_data.root(). Each holds the title "Page N", which threePages later reads back through
        // returnTitle.
        QVERIFY(m_data.write(QStringLiteral("/c/desc/p%1.xml").arg(i),
                             QStringLiteral("<record><title>Page %1</title></record>").arg(i)));
    }
    serve(m_data.root());
    m_meta = std::make_shared<Metadata>();
    m_meta->HomeInURL = m_server->baseUrl();
    m_meta->Rootdir = QStringLiteral("/c");
    // Only this single line is parsed. The tests then expect returnTitle to yield the text of each
    // description's title element.
    QVERIFY(MetadataInternals::parseConfigFile(*m_meta, QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:1\n")));
}

void TestCompoundFormat::init()
{
    // The server and prompt live for the whole test case, because serve runs once. Clearing them
    // here means the request counts and message checks of each row see only that row's activity.
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

std::unique_ptr<Item> TestCompoundFormat::compoundItem()
{
    auto item = std::make_unique<Item>(testSession(m_server->baseUrl()));
    // An object that is not XML, so that Init reads nothing: the test hands
    // the description to loadLeaves itself.
    item->Init(QStringLiteral("Books"), QString(), m_server->baseUrl() + QStringLiteral("/c/cpd/1.bin"),
               QStringLiteral("1"), m_meta);
    return item;
}

// Each row gives a text and the word detect should find, or an empty string for none. The rows fix
// the precedence: Post Card before Picture Cube before Document before Monograph, wherever the
// words sit in the text. For example, "Monograph" in a type element with "Document" in a title
// still yields Document.
void TestCompoundFormat::kindOrder_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("kind");

    QTest::newRow("monograph") << QStringLiteral("<type>Monograph</type>") << QStringLiteral("Monograph");
    QTest::newRow("document wins over monograph")
        << QStringLiteral("<type>Monograph</type><title>Document of 1850</title>") << QStringLiteral("Document");
    QTest::newRow("picture cube wins over document")
        << QStringLiteral("<type>Document</type><title>Picture Cube</title>") << QStringLiteral("Picture Cube");
    QTest::newRow("post card wins over all")
        << QStringLiteral("Monograph Document Picture Cube Post Card") << QStringLiteral("Post Card");
    QTest::newRow("words are case-sensitive") << QStringLiteral("<type>post card</type>") << QString();
    QTest::newRow("no kind word") << QStringLiteral("<type>Scroll</type>") << QString();
}

void TestCompoundFormat::kindOrder()
{
    QFETCH(QString, xml);
    QFETCH(QString, kind);
    const CompoundKind *found = CompoundKinds::detect(xml);
    // A null result is compared as an empty QString, which matches the last two rows.
    QCOMPARE(found ? found->word : QString(), kind);
}

// pagePointer takes the text after the first "QELPPTR=" up to the first character that is not an
// ASCII letter, a digit, '-', '_' or '.'. It returns empty when the marker is missing or ends the
// text. For example, "a-B_9.x/y" stops at '/' and gives "a-B_9.x", and the 500-digit row shows
// that there is no length limit.
void TestCompoundFormat::pagePointerExtent_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("pointer");

    QTest::newRow("followed by an ampersand") << QStringLiteral("x?QELPPTR=12&QELPSHOWHIDE=yes") << QStringLiteral("12");
    QTest::newRow("followed by a tag") << QStringLiteral("QELPPTR=1234</leafdesc>") << QStringLiteral("1234");
    QTest::newRow("letters, digits, - _ .") << QStringLiteral("QELPPTR=a-B_9.x/y") << QStringLiteral("a-B_9.x");
    QTest::newRow("first occurrence") << QStringLiteral("QELPPTR=1 QELPPTR=2") << QStringLiteral("1");
    QTest::newRow("at the very end") << QStringLiteral("<desc>QELPPTR=") << QString();
    QTest::newRow("no marker") << QStringLiteral("<desc>PTR=5</desc>") << QString();
    QTest::newRow("non-ASCII letter ends it") << QStringLiteral("QELPPTR=ab\u00e9c") << QStringLiteral("ab");
    QTest::newRow("long pointer") << QStringLiteral("QELPPTR=") + QString(500, u'7') + u'<' << QString(500, u'7');
}

void TestCompoundFormat::pagePointerExtent()
{
    QFETCH(QString, entry);
    QFETCH(QString, pointer);
    QCOMPARE(pagePointer(entry), pointer);
}

void TestCompoundFormat::threePages_data()
{
    QTest::addColumn<QString>("word");
    for (const QString &word : kindWords())
        QTest::newRow(qPrintable(word)) << word;
}

// When loadLeaves is called directly, every page takes the parent and collection. Its object URL
// is the base URL plus the relative address, its icon URL equals that object URL, and its pointer
// comes from the desc text. bDisplay and bParentMeta stay unset on all three pages.
void TestCompoundFormat::threePages()
{
    QFETCH(QString, word);
    const CompoundKind &kind = kindNamed(word);
    const auto item = compoundItem();
    const QString xml = document(kind, {entry(kind, QStringLiteral("/c/image/p1.png"), QStringLiteral("p1")),
                                        entry(kind, QStringLiteral("/c/image/p2.png"), QStringLiteral("p2")),
                                        entry(kind, QStringLiteral("/c/image/p3.png"), QStringLiteral("p3"))});
    QVERIFY(ItemInternals::loadLeaves(*item, xml, kind));
    QCOMPARE(item->lPages, 3);
    for (qint32 i = 0; i < 3; ++i) {
        const std::shared_ptr<Item> page = item->returnLeaf(i);
        QVERIFY(page);
        QCOMPARE(page->itemParent, item.get());
        QCOMPARE(page->szCollection, QStringLiteral("Books"));
        QCOMPARE(page->szObjectURL, m_server->baseUrl() + QStringLiteral("/c/image/p%1.png").arg(i + 1));
        QCOMPARE(page->szIconURL, page->szObjectURL);
        QCOMPARE(page->szMetadataPtr, QStringLiteral("p%1").arg(i + 1));
        QCOMPARE(page->returnTitle(), QStringLiteral("Page %1").arg(i + 1));
        QVERIFY(!page->bDisplay);
        QVERIFY(!page->bParentMeta);
        QCOMPARE(page->lPages, 0);
    }
    // Pages are indexed from 0, so with three pages, index 3 and anything past it yield nullptr
    // rather than failing.
    QCOMPARE(item->returnLeaf(3), nullptr);
    QCOMPARE(item->returnLeaf(100), nullptr);
    // One description request per page; the images wait until asked for.
    QCOMPARE(m_server->server().requestLog().size(), 3);
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestCompoundFormat::noEntries_data()
{
    threePages_data();
}

void TestCompoundFormat::noEntries()
{
    QFETCH(QString, word);
    const CompoundKind &kind = kindNamed(word);
    const auto item = compoundItem();
    QVERIFY(ItemInternals::loadLeaves(*item, document(kind, {}), kind));
    QCOMPARE(item->lPages, 0);
    QCOMPARE(item->returnLeaf(0), nullptr);
    QCOMPARE(describe(m_prompt), QStringList{});
}

// The broken entry is either the first or the last of three. Index 2 leaves two whole pages in
// front of the break.
void TestCompoundFormat::entryWithoutEndTag_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("brokenEntry"); // 0-based
    for (const QString &word : kindWords()) {
        QTest::newRow(qPrintable(word + QStringLiteral(", first entry"))) << word << 0;
        QTest::newRow(qPrintable(word + QStringLiteral(", third entry"))) << word << 2;
    }
}

void TestCompoundFormat::entryWithoutEndTag()
{
    QFETCH(QString, word);
    QFETCH(int, brokenEntry);
    const CompoundKind &kind = kindNamed(word);
    QStringList entries;
    for (int i = 1; i <= 3; ++i)
        entries.append(entry(kind, QStringLiteral("/c/image/p%1.png").arg(i), QStringLiteral("p%1").arg(i)));
    // Only entryEnd is removed, so the address end tag and the desc element of the broken entry
    // are still intact.
    entries[brokenEntry].remove(kind.entryEnd);
    // The end tag of a later entry must not close the broken one.
    for (int i = brokenEntry + 1; i < entries.size(); ++i)
        entries[i].remove(kind.entryEnd);

    const auto item = compoundItem();
    item->lPages = 7; // not updated when the reading stops
    const QString xml = document(kind, entries);
    // For Post Card and Picture Cube the missing end tag raises a NumberedError. Document and
    // Monograph instead return false without raising. Neither path shows a message in the prompt.
    const bool loud = word == u"Post Card" || word == u"Picture Cube";
    if (loud) {
        try {
            ItemInternals::loadLeaves(*item, xml, kind);
            // This is reached only when loadLeaves returns normally for a kind that must raise.
            QFAIL("no error raised");
        } catch (const NumberedError &error) {
            QCOMPARE(error.description(), QStringLiteral("Page entry without its end tag."));
        }
    } else {
        QVERIFY(!ItemInternals::loadLeaves(*item, xml, kind));
    }
    // The value 7 survives on both paths, which shows that loadLeaves leaves lPages as it was when
    // it stops.
    QCOMPARE(item->lPages, 7);
    QCOMPARE(describe(m_prompt), QStringList{});
    // The pages before the broken entry were made and fetched their descriptions.
    QCOMPARE(m_server->server().requestLog().size(), brokenEntry);
}

void TestCompoundFormat::pageAddressWithoutEndTag_data()
{
    threePages_data();
}

void TestCompoundFormat::pageAddressWithoutEndTag()
{
    QFETCH(QString, word);
    const CompoundKind &kind = kindNamed(word);
    QString broken = entry(kind, QStringLiteral("/c/image/p2.png"), QStringLiteral("p2"));
    // Only the second entry loses its address end tag; its entryEnd is kept, so the entry itself
    // is still closed.
    broken.remove(kind.addressEnd);
    const auto item = compoundItem();
    const QString xml = document(kind, {entry(kind, QStringLiteral("/c/image/p1.png"), QStringLiteral("p1")), broken,
                                        entry(kind, QStringLiteral("/c/image/p3.png"), QStringLiteral("p3"))});
    // The load still succeeds and counts all three pages. Page 2 keeps its parent but has an empty
    // object URL, page 3 is read whole, and one failure message titled with the kind's
    // failureTitle is shown.
    QVERIFY(ItemInternals::loadLeaves(*item, xml, kind));
    // The broken page stays in the list as far as it got; the others are whole.
    QCOMPARE(item->lPages, 3);
    QCOMPARE(item->returnLeaf(1)->itemParent, item.get());
    QVERIFY(item->returnLeaf(1)->szObjectURL.isEmpty());
    QCOMPARE(item->returnLeaf(2)->returnTitle(), QStringLiteral("Page 3"));
    QCOMPARE(describe(m_prompt),
             QStringList{failure(QStringLiteral("Page address without its end tag."), kind.failureTitle)});
    // Of the four kinds, only Picture Cube has a failureTitle of its own.
    QCOMPARE(kind.failureTitle,
             word == u"Picture Cube" ? QStringLiteral("Error PictureCube Info") : QStringLiteral("Error Leaf Info"));
}

QTEST_GUILESS_MAIN(TestCompoundFormat)
#include "tst_compound_format.moc"
