// Compound objects of the sample server, made through Init as the collection
// makes them: each kind with its pages and their own metadata, and every
// failure with its message.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "ServedTest.h"
#include "ServerThread.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// This rebuilds the path and query that the server logs for a description request, with plain '&'
// separators, so that it can be compared with requestLog entries. For example, ("/rarebooks",
// "312") gives "/cgi-bin/desc.exe?QELPROOT=/rarebooks&QELPSHOWHIDE=yes&QELPPTR=312".
QString descriptionRequest(const QString &alias, const QString &pointer)
{
    return QStringLiteral("/cgi-bin/desc.exe?QELPROOT=") + alias + QStringLiteral("&QELPSHOWHIDE=yes&QELPPTR=")
           + pointer;
}

} // namespace

// The class adds no state of its own. Every test goes through compound(), against the sample data
// the server is started on.
class TestCompoundObjects : public QObject, protected ServedTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void eachKindMakesItsPages_data();
    void eachKindMakesItsPages();
    void pageWithoutMetadataIsStillListed();
    void failures_data();
    void failures();
    void objectContainingItselfStops();
    void documentSizeAgainstTheCap_data();
    void documentSizeAgainstTheCap();

private:
    std::shared_ptr<Metadata> configuration(const QString &alias);
    std::unique_ptr<Item> compound(const QString &alias, const QString &path, const QString &pointer, bool *ok);

};

void TestCompoundObjects::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // With no argument, serve() starts the server on ServerThread::sampleDataRoot(), which holds
    // the /rarebooks, /postcards and /maps aliases used below.
    serve();
}

void TestCompoundObjects::init()
{
    // A fault set by one row, whether for a document path or a description request, must not reach
    // the next row. Faults, the log and the prompt are therefore all reset before each row.
    m_server->server().clearFaults();
    m_server->server().clearRequestLog();
    m_prompt.clear();
}

std::shared_ptr<Metadata> TestCompoundObjects::configuration(const QString &alias)
{
    auto meta = std::make_shared<Metadata>(Inet::instance());
    meta->HomeInURL = m_server->baseUrl();
    meta->Rootdir = alias;
    // Every test depends on the alias's configuration, so a configuration that fails to load
    // aborts the run instead of failing one row.
    if (!meta->getConfigFile())
        qFatal("sample configuration not loaded");
    // The configuration fetch is dropped from the log, so the exact request order checked in
    // eachKindMakesItsPages starts with the compound document.
    m_server->server().clearRequestLog();
    return meta;
}

// Made as a collection makes it: Init, then its own description.
std::unique_ptr<Item> TestCompoundObjects::compound(const QString &alias, const QString &path, const QString &pointer,
                                                    bool *ok)
{
    // The configuration is fetched before the item is made, so its requests are cleared before any
    // request of the item's own is logged.
    const auto meta = configuration(alias);
    auto item = std::make_unique<Item>(testSession(m_server->baseUrl()));
    *ok = item->Init(QStringLiteral("Collection"), m_server->baseUrl() + QStringLiteral("/thumbs/none.png"),
                     m_server->baseUrl() + path, pointer, meta);
    // downloadMetadata is called whatever Init returned. failures relies on this to find a title
    // even when Init failed.
    item->downloadMetadata(meta);
    return item;
}

// Each row gives the alias, the path of the compound document, the object's pointer, the page
// pointers in page order, and a title. An empty title means only that the title must be non-empty.
void TestCompoundObjects::eachKindMakesItsPages_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QStringList>("pagePointers");
    QTest::addColumn<QString>("title");

    QTest::newRow("Monograph") << QStringLiteral("/rarebooks") << QStringLiteral("/rarebooks/cpd/herbal.xml")
                               << QStringLiteral("301")
                               << QStringList{QStringLiteral("311"), QStringLiteral("312"), QStringLiteral("313")}
                               << QStringLiteral("Herbarium of \u00c6r\u00f8sk\u00f8bing");
    QTest::newRow("Document") << QStringLiteral("/rarebooks") << QStringLiteral("/rarebooks/cpd/letters.xml")
                              << QStringLiteral("302") << QStringList{QStringLiteral("321"), QStringLiteral("322")}
                              << QString();
    QTest::newRow("Post Card") << QStringLiteral("/postcards") << QStringLiteral("/postcards/cpd/cafe-paris.xml")
                               << QStringLiteral("401") << QStringList{QStringLiteral("411"), QStringLiteral("412")}
                               << QString();
    QTest::newRow("Picture Cube") << QStringLiteral("/maps") << QStringLiteral("/maps/cpd/globe.xml")
                                  << QStringLiteral("104")
                                  << QStringList{QStringLiteral("141"), QStringLiteral("142"), QStringLiteral("143"),
                                                 QStringLiteral("144"), QStringLiteral("145"), QStringLiteral("146")}
                                  << QString();
}

void TestCompoundObjects::eachKindMakesItsPages()
{
    QFETCH(QString, alias);
    QFETCH(QString, path);
    QFETCH(QString, pointer);
    QFETCH(QStringList, pagePointers);
    QFETCH(QString, title);

    bool ok = false;
    const auto item = compound(alias, path, pointer, &ok);
    QVERIFY(ok);
    QCOMPARE(describe(m_prompt), QStringList{});
    // An object path ending in ".xml" is read as a compound document, and its media type reads
    // "XML".
    QCOMPARE(item->returnMediaType(), QStringLiteral("XML"));
    QCOMPARE(item->lPages, qint32(pagePointers.size()));

    // The description first, then one metadata request per page in page
    // order, then the object's own metadata.
    QStringList expected{path};
    for (const QString &p : pagePointers)
        expected.append(descriptionRequest(alias, p));
    expected.append(descriptionRequest(alias, pointer));
    // The whole log is compared, so an extra request, a missing one or a change of order all fail.
    QCOMPARE(m_server->server().requestLog(), expected);

    const QString objectTitle = item->returnTitle();
    QVERIFY(!objectTitle.isEmpty());
    if (!title.isEmpty())
        QCOMPARE(objectTitle, title);
    for (qint32 i = 0; i < item->lPages; ++i) {
        const std::shared_ptr<Item> page = item->returnLeaf(i);
        QVERIFY(page);
        QCOMPARE(page->szMetadataPtr, pagePointers[i]);
        QCOMPARE(page->itemParent, item.get());
        QCOMPARE(page->szCollection, item->szCollection);
        QVERIFY(page->szObjectURL.startsWith(m_server->baseUrl() + alias + QStringLiteral("/image/")));
        // Page 0 is selected and speaks for the whole object; the others
        // are not selected and have titles of their own.
        QCOMPARE(page->bDisplay, i == 0);
        QCOMPARE(page->bParentMeta, i == 0);
        if (i == 0) {
            QCOMPARE(page->returnTitle(), objectTitle);
        } else {
            QVERIFY(!page->returnTitle().isEmpty());
            QVERIFY(page->returnTitle() != objectTitle);
        }
    }
    // With lPages pages, index lPages is one past the last and yields nullptr.
    QCOMPARE(item->returnLeaf(item->lPages), nullptr);

    // A page's image is fetched when asked for; it is its thumbnail too.
    const std::shared_ptr<Item> last = item->returnLeaf(item->lPages - 1);
    // getObject fetches the page's image only now and returns a local file path. A non-empty file
    // shows it was written. getIcon returns the same path because a page's icon URL equals its
    // object URL.
    const QString image = last->getObject();
    QVERIFY(!image.isEmpty());
    QVERIFY(QFileInfo(image).size() > 0);
    QCOMPARE(last->getIcon(), image);
}

void TestCompoundObjects::pageWithoutMetadataIsStillListed()
{
    // Only page 312's description comes back empty. Init still succeeds with all three pages: that
    // page's title and metadata field 1 are empty, the next page is read as usual, and no message
    // is shown.
    m_server->server().setFault(descriptionRequest(QStringLiteral("/rarebooks"), QStringLiteral("312")),
                                Fault::emptyBody());
    bool ok = false;
    const auto item = compound(QStringLiteral("/rarebooks"), QStringLiteral("/rarebooks/cpd/herbal.xml"),
                               QStringLiteral("301"), &ok);
    QVERIFY(ok);
    QCOMPARE(item->lPages, 3);
    const std::shared_ptr<Item> page = item->returnLeaf(1);
    QCOMPARE(page->szMetadataPtr, QStringLiteral("312"));
    QCOMPARE(page->returnTitle(), QString());
    QCOMPARE(page->returnMetadata(1), QString());
    QVERIFY(!item->returnLeaf(2)->returnTitle().isEmpty());
    QCOMPARE(describe(m_prompt), QStringList{});
}

void TestCompoundObjects::failures_data()
{
    // Each row sets a fault on the compound document's own path and gives the expected message, or
    // an empty string for none. The pages column is 0 in every row.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<int>("pages");

    // The first cube entry is closed, but the second lacks that closing. Picture Cube is one of
    // the kinds that raise on this, so the message appears and no pages remain, even though the
    // first entry was whole.
    const QByteArray cube = "<type>Picture Cube</type><cubefaceurl>/maps/image/globe-1.png</cubefaceurl>QELPPTR=141"
                            "</cubefacemetadata><cubefaceurl>/maps/image/globe-2.png</cubefaceurl>QELPPTR=142";
    QTest::newRow("description not found") << Fault::httpStatus(404)
                                           << QStringLiteral("The compound object could not be downloaded.") << 0;
    QTest::newRow("empty description") << Fault::emptyBody() << QStringLiteral("The compound object could not be downloaded.")
                                       << 0;
    QTest::newRow("unsupported kind") << Fault::body("<compoundobject><type>Scroll</type></compoundobject>")
                                      << QStringLiteral("Error: Unsupported Document Type.") << 0;
    QTest::newRow("no page entries") << Fault::body("<type>Monograph</type><totalpages>0</totalpages>")
                                     << QStringLiteral("Compound object without pages.") << 0;
    // The only entry lacks its end tag, so no page is made and the message reports a compound
    // object without pages.
    QTest::newRow("first monograph entry without end tag")
        << Fault::body("<type>Monograph</type><leafurl>/maps/image/globe-1.png</leafurl>QELPPTR=141")
        << QStringLiteral("Compound object without pages.") << 0;
    QTest::newRow("cube entry without end tag") << Fault::body(cube)
                                                << QStringLiteral("Page entry without its end tag.") << 0;
    // A later entry cut short: the pages before it are made, nothing is said.
    QTest::newRow("third monograph entry without end tag")
        << Fault::body("<type>Monograph</type>"
                       "<leafurl>/maps/image/globe-1.png</leafurl>QELPPTR=141</leafdesc>"
                       "<leafurl>/maps/image/globe-2.png</leafurl>QELPPTR=142</leafdesc>"
                       "<leafurl>/maps/image/globe-3.png</leafurl>QELPPTR=143")
        << QString() << 0;
    // This is a body of 70000 non-text bytes served as octet-stream. No kind word is found in it,
    // so the object is reported as an unsupported type.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary.append(char((i * 7 + 3) % 256));
    QTest::newRow("binary") << Fault::body(binary, "application/octet-stream")
                            << QStringLiteral("Error: Unsupported Document Type.") << 0;
    // The padding is about 3 MB, under the 32 MiB named in the too-large message. The document is
    // read and fails only because it has no entries.
    QTest::newRow("enormous, no entries")
        << Fault::body("<type>Monograph</type><leaftitle>" + QByteArray(3000000, 'x') + "</leaftitle>")
        << QStringLiteral("Compound object without pages.") << 0;
}

void TestCompoundObjects::failures()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, pages);

    // ".Xml" in mixed case marks a compound object all the same.
    const QString path = QStringLiteral("/maps/cpd/other.Xml");
    m_server->server().setFault(path, fault);
    // ok starts true, so QVERIFY(!ok) shows that Init itself wrote false.
    bool ok = true;
    const auto item = compound(QStringLiteral("/maps"), path, QStringLiteral("104"), &ok);
    QVERIFY(!ok);
    QCOMPARE(describe(m_prompt), message.isEmpty() ? QStringList{} : QStringList{failure(message)});
    QCOMPARE(item->lPages, pages);
    QCOMPARE(item->returnLeaf(0), nullptr);
    // The object's own metadata is read all the same.
    QVERIFY(!item->returnTitle().isEmpty());
}

void TestCompoundObjects::objectContainingItselfStops()
{
    const QString path = QStringLiteral("/maps/cpd/self.xml");
    // The first leafurl is the object's own path, so reading that page would start reading the
    // same document again.
    m_server->server().setFault(
        path, Fault::body("<type>Monograph</type><leafurl>/maps/cpd/self.xml</leafurl>QELPPTR=141</leafdesc>"
                          "<leafurl>/maps/image/globe-2.png</leafurl>QELPPTR=142</leafdesc>"));
    bool ok = false;
    const auto item = compound(QStringLiteral("/maps"), path, QStringLiteral("104"), &ok);
    // The outer object is read; its first page, being the object itself, is not.
    QVERIFY(ok);
    // The outer object keeps both pages. The self-referring page stays unexpanded with no pages,
    // the second page is read, and one failure message is shown.
    QCOMPARE(item->lPages, 2);
    QCOMPARE(item->returnLeaf(0)->lPages, 0);
    QCOMPARE(item->returnLeaf(1)->szMetadataPtr, QStringLiteral("142"));
    QCOMPARE(describe(m_prompt), QStringList{failure(QStringLiteral("Compound objects nested too deeply."))});
}

void TestCompoundObjects::documentSizeAgainstTheCap_data()
{
    QTest::addColumn<qint64>("size"); // the picture cube's document, padded with spaces
    QTest::addColumn<bool>("read");

    // One row sits exactly at Item::MostCompoundDocumentBytes and one sits a byte past it.
    QTest::newRow("at the cap") << Item::MostCompoundDocumentBytes << true;
    QTest::newRow("one byte past the cap") << Item::MostCompoundDocumentBytes + 1 << false;
}

// Memory stays bounded whatever the document's size: one past the cap is
// refused before it is read.
void TestCompoundObjects::documentSizeAgainstTheCap()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);

    const QString path = QStringLiteral("/maps/cpd/globe.xml");
    // Fault::padded serves the globe document padded with spaces to exactly `size` bytes.
    m_server->server().setFault(path, Fault::padded(size));
    // ok starts as the opposite of the expected result, so the comparison shows that Init wrote it
    // either way.
    bool ok = !read;
    const auto item = compound(QStringLiteral("/maps"), path, QStringLiteral("104"), &ok);
    QCOMPARE(ok, read);
    // At the cap, all six cube faces are made as pages. One byte past it, none are made.
    QCOMPARE(item->lPages, read ? 6 : 0);
    QCOMPARE(describe(m_prompt),
             read ? QStringList{}
                  : QStringList{failure(QStringLiteral("Compound object too large: its document is larger than 32 MiB."))});
    // Fetched once, whole, either way.
    QCOMPARE(QFileInfo(item->getObject()).size(), size);
    QCOMPARE(m_server->server().requestLog().count(path), 1);
}

QTEST_GUILESS_MAIN(TestCompoundObjects)
#include "tst_compound_objects.moc"
