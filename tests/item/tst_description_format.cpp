// An item's description answer: values picked out by nickname, and the
// accessors by field index and by displayed position.

#include "collection/Metadata.h"
#include "collection/MetadataInternals.h"
#include "item/Item.h"
#include "item/ItemInternals.h"
#include "ItemsTestSupport.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// Fields: Title (displayed), Subtitle, Description (displayed), Date.
const QString kConfig = QStringLiteral("Title:title:a:b:c:d:SEARCH:SHOW:x\n"
                                       "Subtitle:subtitle:a:b:c:d:no:SHOW:x\n"
                                       "Description:description:a:b:c:d:SEARCH:SHOW:x\n"
                                       "Date:date:a:b:c:d:no:SHOW:x\n");

// Parses the text into a fresh Metadata with no network; a parse failure stops the whole run with
// qFatal, so no test ever runs against a half-loaded field list.
std::shared_ptr<Metadata> configuration(const QString &text)
{
    auto meta = std::make_shared<Metadata>();
    if (!MetadataInternals::parseConfigFile(*meta, text))
        qFatal("test configuration not loaded");
    return meta;
}

// An item of the configuration, its description read from `response`.
std::unique_ptr<Item> describedItem(const std::shared_ptr<Metadata> &meta, const QString &response)
{
    // The item gets no session and its description is never downloaded: parseDescription below
    // fills its records straight from the given text, using the fields of the Metadata passed to
    // Init.
    auto item = std::make_unique<Item>();
    item->Init(QStringLiteral("Photos"), QStringLiteral("http://host/icons/1.jpg"),
               QStringLiteral("http://host/objects/1.jpg"), QStringLiteral("1"), meta);
    ItemInternals::parseDescription(*item, response);
    return item;
}

// Reads every record in field order, up to returnNumberofMetaDisplay, which counts all fields of
// the configuration, not only displayed ones: with kConfig it is 4 although only Title and
// Description are displayed.
QStringList valuesOf(const Item &item)
{
    QStringList values;
    for (qint32 i = 0; i < item.returnNumberofMetaDisplay(); ++i)
        values.append(item.returnMetadata(i));
    return values;
}

} // namespace

// Checks how an item's description text is cut into records and how the accessors index them,
// against configurations parsed in memory.
class TestDescriptionFormat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void values_data();
    void values();
    void configurationWithoutFields();
    void recordsGrowPastTenFields();
    void countWrittenFromOutside_data();
    void countWrittenFromOutside();
    void namesAndIndexes();
    void displayedPositions();
    void displayFlagsAreReadAtEveryCall();
    void pageTakesItsParentsMetadata();
    void title_data();
    void title();
    void accessorsBeforeAnyDescription();

private:
    PrivateTempDir m_temp;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_scoped;
};

void TestDescriptionFormat::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // Kept in a member so the scope lasts past initTestCase for every test function of the object.
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
}

// Each field's value is searched for separately from the start of the response: the first
// occurrence of the nickname, one character skipped, up to the next "</" plus nickname; the rows
// below trace where that rule leads.
void TestDescriptionFormat::values_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<QStringList>("values"); // title, subtitle, description, date

    QTest::newRow("one element per field")
        << QStringLiteral("<record><title>Sunset</title><subtitle>Evening</subtitle>"
                          "<description>Red sky</description><date>1900</date></record>")
        << QStringList{QStringLiteral("Sunset"), QStringLiteral("Evening"), QStringLiteral("Red sky"),
                       QStringLiteral("1900")};
    // The first "title" stands inside the subtitle's tag: the value runs from
    // one character after it to the next "</title".
    QTest::newRow("subtitle before title")
        << QStringLiteral("<subtitle>Evening</subtitle><title>Sunset</title>")
        << QStringList{QStringLiteral("Evening</subtitle><title>Sunset"), QStringLiteral("Evening"), QString(),
                       QString()};
    // "date" first occurs inside "update"; the character after it is '<', so the Date value runs
    // from "/title>" to the real "</date", giving "/title><date>1900", while Title still reads
    // "update".
    QTest::newRow("nickname first found inside a value")
        << QStringLiteral("<title>update</title><date>1900</date>")
        << QStringList{QStringLiteral("update"), QString(), QString(), QStringLiteral("/title><date>1900")};
    // The value is copied as it stands, so CR LF and a trailing LF survive.
    QTest::newRow("multi-line value keeps its line breaks")
        << QStringLiteral("<description>line one\r\nline two\n</description>")
        << QStringList{QString(), QString(), QStringLiteral("line one\r\nline two\n"), QString()};
    // Title finds no "</title" and stays empty; Date is searched on its own and still reads
    // "1900".
    QTest::newRow("missing closing tag empties only that field")
        << QStringLiteral("<title>Sunset<date>1900</date>")
        << QStringList{QString(), QString(), QString(), QStringLiteral("1900")};
    // No entity decoding, no trimming of spaces and no stripping of inner markup.
    QTest::newRow("values taken as they are")
        << QStringLiteral("<title> A &amp; B </title><subtitle><b>bold</b></subtitle>")
        << QStringList{QStringLiteral(" A &amp; B "), QStringLiteral("<b>bold</b>"), QString(), QString()};
    // "TITLE" never matches the nickname "title", so nothing is read and no error is raised.
    QTest::newRow("matching is case-sensitive")
        << QStringLiteral("<TITLE>Sunset</TITLE>") << QStringList{QString(), QString(), QString(), QString()};
    QTest::newRow("empty element") << QStringLiteral("<title></title>")
                                   << QStringList{QString(), QString(), QString(), QString()};
    // The nickname ends the text: there is neither a character to skip nor a closing tag, and the
    // value is empty rather than an error.
    QTest::newRow("nickname at the very end") << QStringLiteral("<title")
                                              << QStringList{QString(), QString(), QString(), QString()};
    QTest::newRow("non-ASCII text") << QStringLiteral("<title>\u00c6r\u00f8sk\u00f8bing Caf\u00e9</title>")
                                    << QStringList{QStringLiteral("\u00c6r\u00f8sk\u00f8bing Caf\u00e9"), QString(),
                                                   QString(), QString()};
    // An empty answer and an HTML error page both leave all four records empty without raising.
    QTest::newRow("empty answer") << QString() << QStringList{QString(), QString(), QString(), QString()};
    QTest::newRow("error page") << QStringLiteral("<html><body>404 Not Found</body></html>")
                                << QStringList{QString(), QString(), QString(), QString()};
    // Since 151 and 256 share no factor, every run of 256 consecutive bytes holds each byte value
    // once; Latin-1 maps each byte to one character, and no field is expected to get a value.
    QByteArray binary;
    for (int i = 0; i < 50000; ++i)
        binary.append(char((i * 151 + 17) % 256));
    QTest::newRow("binary") << QString::fromLatin1(binary) << QStringList{QString(), QString(), QString(), QString()};
    // A value of 100,000 characters comes back whole, so reading values is not held to the 16-bit
    // bound that extractFileName keeps.
    QTest::newRow("enormous")
        << QStringLiteral("<title>") + QString(100000, u'x') + QStringLiteral("</title>")
        << QStringList{QString(100000, u'x'), QString(), QString(), QString()};
}

void TestDescriptionFormat::values()
{
    QFETCH(QString, response);
    QFETCH(QStringList, values);

    const auto item = describedItem(configuration(kConfig), response);
    QCOMPARE(item->returnNumberofMetaDisplay(), 4);
    QCOMPARE(valuesOf(*item), values);
    // The spare record after the last field.
    QCOMPARE(item->returnMetadata(4), QString());
    // Index 4 equals the field count and still answers empty; index 5 raises SubscriptOutOfRange,
    // as namesAndIndexes shows.
    QCOMPARE(item->returnMetadataFieldname(4), QString());
}

// A HIDE field makes no record at all, so the count is 0 while index 0, the spare record, still
// answers empty and index 1 already raises.
void TestDescriptionFormat::configurationWithoutFields()
{
    const auto item = describedItem(configuration(QStringLiteral("Hidden:h:a:b:c:d:SEARCH:HIDE:x\n")),
                                    QStringLiteral("<h>value</h>"));
    QCOMPARE(item->returnNumberofMetaDisplay(), 0);
    QCOMPARE(item->returnMetadata(0), QString());
    // Display positions with nothing displayed answer empty instead of raising.
    QCOMPARE(item->returnMetadataDisplay(0), QString());
    QCOMPARE(item->returnMetadataFieldDisplay(0), QString());
    QCOMPARE(errorNumberOf([&] { item->returnMetadata(1); }), ErrorNumber::SubscriptOutOfRange);
}

// 25 fields with nicknames f0x to f24x; each record keeps its own name and value, and index 25 is
// the spare while 26 raises.
void TestDescriptionFormat::recordsGrowPastTenFields()
{
    QString config;
    QString response;
    for (int i = 0; i < 25; ++i) {
        config += QStringLiteral("Field %1:f%1x:a:b:c:d:SEARCH:SHOW:x\n").arg(i);
        response += QStringLiteral("<f%1x>v%1</f%1x>").arg(i);
    }
    const auto item = describedItem(configuration(config), response);
    QCOMPARE(item->returnNumberofMetaDisplay(), 25);
    for (qint32 i = 0; i < 25; ++i) {
        QCOMPARE(item->returnMetadataFieldname(qint16(i)), QStringLiteral("Field %1").arg(i));
        QCOMPARE(item->returnMetadata(i), QStringLiteral("v%1").arg(i));
    }
    QCOMPARE(item->returnMetadata(25), QString());
    QCOMPARE(errorNumberOf([&] { item->returnMetadata(26); }), ErrorNumber::SubscriptOutOfRange);
}

// records is both the count the item reports and the highest readable index; a negative count
// yields no records, and 100000 yields only the 4 fields the list holds.
void TestDescriptionFormat::countWrittenFromOutside_data()
{
    QTest::addColumn<qint32>("countFields");
    QTest::addColumn<qint32>("records"); // highest index of the records

    QTest::newRow("negative") << qint32(-2) << 0;
    QTest::newRow("minus one") << qint32(-1) << 0;
    QTest::newRow("far beyond the list") << qint32(100000) << 4;
}

void TestDescriptionFormat::countWrittenFromOutside()
{
    QFETCH(qint32, countFields);
    QFETCH(qint32, records);

    // countFields is public: whatever a host writes there, reading a
    // description never fails and reads only the fields the list holds.
    const auto meta = configuration(kConfig);
    // Written after parsing, so the list keeps its 4 fields while the count says otherwise.
    meta->countFields = countFields;
    const auto item = describedItem(meta, QStringLiteral("<title>Sunset</title>"));
    QCOMPARE(item->returnNumberofMetaDisplay(), records);
    // With -1 written, index 0 is only the spare and stays empty although the response holds a
    // title; with 100000, index 4 is the spare and index 0 reads "Sunset".
    QCOMPARE(item->returnMetadata(records), QString());
    if (records > 0)
        QCOMPARE(item->returnMetadata(0), QStringLiteral("Sunset"));
}

void TestDescriptionFormat::namesAndIndexes()
{
    const auto meta = configuration(kConfig);
    const auto item = describedItem(meta, QStringLiteral("<title>Sunset</title>"));
    QCOMPARE(item->returnMetadataFieldname(0), QStringLiteral("Title"));
    QCOMPARE(item->returnMetadataFieldname(3), QStringLiteral("Date"));
    // Valid name indexes are 0 to 4 (four fields plus the spare), so -1 and 5 both raise.
    QCOMPARE(errorNumberOf([&] { item->returnMetadataFieldname(-1); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { item->returnMetadataFieldname(5); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { item->returnMetadata(-1); }), ErrorNumber::SubscriptOutOfRange);

    // Names are those at download time; a later load does not change them.
    QVERIFY(MetadataInternals::parseConfigFile(*meta, QStringLiteral("Other:title:a:b:c:d:SEARCH:SHOW:x\n")));
    // The reload renames the field and cuts the list to one, but the item answers with the name
    // and count it copied when its description was read.
    QCOMPARE(item->returnMetadataFieldname(0), QStringLiteral("Title"));
    QCOMPARE(item->returnNumberofMetaDisplay(), 4);
}

// A display position counts only displayed fields in configuration order: position 0 is field 0
// and position 1 is field 2.
void TestDescriptionFormat::displayedPositions()
{
    const auto item = describedItem(
        configuration(kConfig), QStringLiteral("<title>Sunset</title><subtitle>Evening</subtitle>"
                                               "<description>Red sky</description><date>1900</date>"));
    // Displayed: Title (field 0) and Description (field 2).
    QCOMPARE(item->returnMetadataFieldDisplay(0), QStringLiteral("Title"));
    QCOMPARE(item->returnMetadataDisplay(0), QStringLiteral("Sunset"));
    QCOMPARE(item->returnMetadataFieldDisplay(1), QStringLiteral("Description"));
    QCOMPARE(item->returnMetadataDisplay(1), QStringLiteral("Red sky"));
    // Positions past the two displayed, and -1, answer empty, unlike returnMetadata(-1), which
    // raises.
    for (qint32 k : {2, 3, 100, -1}) {
        QCOMPARE(item->returnMetadataFieldDisplay(k), QString());
        QCOMPARE(item->returnMetadataDisplay(k), QString());
    }
}

// Values are stored for every record whether displayed or not: Date was not displayed when "1900"
// was read, yet once flagged it appears at position 1 with that value.
void TestDescriptionFormat::displayFlagsAreReadAtEveryCall()
{
    const auto meta = configuration(kConfig);
    const auto item = describedItem(meta, QStringLiteral("<title>Sunset</title><date>1900</date>"));
    meta->setDisplay(0, false);
    meta->setDisplay(3, true);
    QCOMPARE(item->returnMetadataFieldDisplay(0), QStringLiteral("Description"));
    QCOMPARE(item->returnMetadataFieldDisplay(1), QStringLiteral("Date"));
    QCOMPARE(item->returnMetadataDisplay(1), QStringLiteral("1900"));
}

// With bParentMeta set, values and the title come from itemParent while field names stay the
// page's own.
void TestDescriptionFormat::pageTakesItsParentsMetadata()
{
    const auto meta = configuration(kConfig);
    const auto parent = describedItem(meta, QStringLiteral("<title>Atlas</title><description>Whole book</description>"));
    const auto page = describedItem(meta, QStringLiteral("<title>Plate 1</title><description>Page</description>"));
    // parent is declared before page, so it is destroyed after it and the raw pointer stays valid
    // for the whole test.
    page->itemParent = parent.get();

    page->bParentMeta = true;
    QCOMPARE(page->returnMetadata(0), QStringLiteral("Atlas"));
    QCOMPARE(page->returnMetadataDisplay(1), QStringLiteral("Whole book"));
    QCOMPARE(page->returnTitle(), QStringLiteral("Atlas"));
    // Field names are always the page's own records.
    QCOMPARE(page->returnMetadataFieldname(0), QStringLiteral("Title"));

    // The flag is checked at each call: clearing it brings back the page's own values at once.
    page->bParentMeta = false;
    QCOMPARE(page->returnMetadata(0), QStringLiteral("Plate 1"));
    QCOMPARE(page->returnMetadataDisplay(1), QStringLiteral("Page"));
    QCOMPARE(page->returnTitle(), QStringLiteral("Plate 1"));

    // Flagged without a parent: an error for the value getters, an empty title.
    const auto orphan = describedItem(meta, QStringLiteral("<title>Alone</title>"));
    orphan->bParentMeta = true;
    QCOMPARE(errorNumberOf([&] { orphan->returnMetadata(0); }), ErrorNumber::ObjectNotSet);
    QCOMPARE(errorNumberOf([&] { orphan->returnMetadataDisplay(0); }), ErrorNumber::ObjectNotSet);
    QCOMPARE(orphan->returnTitle(), QString());
}

// returnTitle takes the record whose nickname is exactly "title", wherever it stands in the list;
// a capitalised nickname, a list without it or a hidden title field all give an empty title.
void TestDescriptionFormat::title_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("title");

    QTest::newRow("title field first") << kConfig << QStringLiteral("Sunset");
    QTest::newRow("title field later") << QStringLiteral("Date:date:a:b:c:d:no:SHOW:x\n") + kConfig
                                       << QStringLiteral("Sunset");
    QTest::newRow("nickname in another letter case")
        << QStringLiteral("Title:Title:a:b:c:d:SEARCH:SHOW:x\n") << QString();
    QTest::newRow("no title field") << QStringLiteral("Date:date:a:b:c:d:no:SHOW:x\n") << QString();
    QTest::newRow("no fields") << QStringLiteral("Title:title:a:b:c:d:SEARCH:HIDE:x\n") << QString();
}

void TestDescriptionFormat::title()
{
    QFETCH(QString, config);
    QFETCH(QString, title);
    // Both spellings are present: "Sunset" shows that the lower-case nickname is matched, and a
    // "Title" nickname reads "Big" yet gives no title.
    const auto item = describedItem(configuration(config), QStringLiteral("<Title>Big</Title><title>Sunset</title>"));
    QCOMPARE(item->returnTitle(), title);
}

// Init alone builds no records, so even the count and index 0 raise, unlike a configuration with
// no fields, where index 0 exists; returnTitle answers empty instead of raising.
void TestDescriptionFormat::accessorsBeforeAnyDescription()
{
    Item item;
    item.Init(QStringLiteral("Photos"), QString(), QStringLiteral("http://host/1.jpg"), QStringLiteral("1"),
              configuration(kConfig));
    QCOMPARE(errorNumberOf([&] { item.returnNumberofMetaDisplay(); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { item.returnMetadataFieldname(0); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { item.returnMetadata(0); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(errorNumberOf([&] { item.returnMetadataDisplay(0); }), ErrorNumber::SubscriptOutOfRange);
    QCOMPARE(item.returnTitle(), QString());
}

QTEST_GUILESS_MAIN(TestDescriptionFormat)
#include "tst_description_format.moc"
