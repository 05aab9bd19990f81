// The server's catalogue: the marker, comment lines, entries with their tab
// rules, and which entry gives the collection's name.

#include "collection/ContentCollection.h"
#include "ItemsTestSupport.h"

#include <QTest>

using namespace ItemsTest;

namespace {

// The exact message a text without the catalogue marker gives, built with the same describe helper
// that the recorded messages are compared against: this text, the title "Error", an Ok button and
// no icon.
const QString kInvalidCatalog =
    describe(QStringLiteral("Error: Invalid Catalog File."), QStringLiteral("Error"), Prompt::Buttons::Ok,
             Prompt::Icon::None);

} // namespace

// Drives ContentCollection::parseCatalog directly on text in memory, with no server. Each test
// sets szRootdir as the alias to look up, then checks the name returned, the error raised and the
// messages recorded.
class TestCatalogFormat : public QObject
{
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void unreadableEntries_data();
    void unreadableEntries();
    void invalidMarker_data();
    void invalidMarker();
    void lengthLimitOf16BitPositions();
    void binaryText_data();
    void binaryText();
};

void TestCatalogFormat::lookup_data()
{
    // Each row holds catalogue text, the alias put into szRootdir, and the name expected back. An
    // empty QString means no entry matched.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("name");

    // The marker is matched without regard to letter case and may have more text after it on its
    // line. Lines starting with "#" or "*", and blank lines, are passed over both before and after
    // it.
    QTest::newRow("lower-case marker, comment, entry")
        << QStringLiteral(">catalog\n# a comment\n/abc\tPhotos\tmore\tcolumns\n") << QStringLiteral("/abc")
        << QStringLiteral("Photos");
    QTest::newRow("mixed-case marker after comment lines")
        << QStringLiteral("# first\n* second\n\n>CaTaLoG text after the marker\n/a\tA\tx\n") << QStringLiteral("/a")
        << QStringLiteral("A");
    // Parsing goes on past the first match. With "/a" listed twice, the later name, "Second", is
    // returned.
    QTest::newRow("the later of two entries wins")
        << QStringLiteral(">Catalog\n/a\tFirst\tx\n/b\tOther\tx\n/a\tSecond\tx\n") << QStringLiteral("/a")
        << QStringLiteral("Second");
    // Aliases are compared exactly, so "/ABC" misses "/abc" and "/a " misses "/a".
    QTest::newRow("alias differing in letter case does not match")
        << QStringLiteral(">Catalog\n/ABC\tPhotos\tx\n") << QStringLiteral("/abc") << QString();
    QTest::newRow("alias is not trimmed") << QStringLiteral(">Catalog\n/a \tA\tx\n") << QStringLiteral("/a")
                                          << QString();
    QTest::newRow("no entries") << QStringLiteral(">Catalog\n") << QStringLiteral("/a") << QString();
    // With no line feed after the marker there is no entry line. The result is empty, and no
    // message is shown because the marker itself is valid.
    QTest::newRow("marker without line feed") << QStringLiteral(">CATALOG") << QStringLiteral("/a") << QString();
    QTest::newRow("only comments after the marker")
        << QStringLiteral(">Catalog\n# /a\tA\tx\n*/a\tA\tx\n\n") << QStringLiteral("/a") << QString();
    // Only the start of the name is trimmed: "\t \t Name" yields "Name", while "My Name " keeps
    // its trailing blank.
    QTest::newRow("blanks and tabs before the name are skipped")
        << QStringLiteral(">Catalog\n/a\t \t Name\tx\n") << QStringLiteral("/a") << QStringLiteral("Name");
    QTest::newRow("blanks inside and after the name are kept")
        << QStringLiteral(">Catalog\n/a\tMy Name \tx\n") << QStringLiteral("/a") << QStringLiteral("My Name ");
    QTest::newRow("last line without line feed")
        << QStringLiteral(">Catalog\n/b\tB\tx\n/a\tA\tx") << QStringLiteral("/a") << QStringLiteral("A");
    // CR LF line ends still yield "B". The CR falls in the column after the name, which is never
    // read.
    QTest::newRow("CR LF lines") << QStringLiteral(">Catalog\r\n/a\tA\tx\r\n/b\tB\tx\r\n") << QStringLiteral("/b")
                                 << QStringLiteral("B");
    QTest::newRow("non-ASCII name") << QStringLiteral(">Catalog\n/z\tZ\u00fcrich Maps\tx\n") << QStringLiteral("/z")
                                    << QStringLiteral("Z\u00fcrich Maps");
    // A name without its closing tab runs on to the next tab, wherever it stands.
    QTest::newRow("name runs on into the next line")
        << QStringLiteral(">Catalog\n/a\tA\n/b\tB\tx\n") << QStringLiteral("/a") << QStringLiteral("A\n/b");
    // The name of "/a" runs on to the tab inside the "/b" line, so that line is consumed and "/b"
    // is never found.
    QTest::newRow("an entry that ran on hides the next line")
        << QStringLiteral(">Catalog\n/a\tA\n/b\tB\tx\n") << QStringLiteral("/b") << QString();
    // The skip before the name also passes the line feed, so the name starts at "/b" and runs to
    // the next tab.
    QTest::newRow("name skipped onto the next line")
        << QStringLiteral(">Catalog\n/a\t\n/b\tB\tx\n") << QStringLiteral("/a") << QStringLiteral("/b");
    // An entry that lacks its second tab is harmless when its alias does not match; the earlier
    // "/b" entry still yields "B".
    QTest::newRow("entry without second tab that does not match")
        << QStringLiteral(">Catalog\n/b\tB\tx\n/a\tA\n") << QStringLiteral("/b") << QStringLiteral("B");
}

// Every row must return its result without raising and without showing any message.
void TestCatalogFormat::lookup()
{
    QFETCH(QString, text);
    QFETCH(QString, alias);
    QFETCH(QString, name);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    ContentCollection collection;
    collection.szRootdir = alias;
    QCOMPARE(collection.parseCatalog(text), name);
    QCOMPARE(describe(prompt), QStringList{});
}

// Rows in which parseCatalog raises instead of returning.
void TestCatalogFormat::unreadableEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alias");

    // A line with no tab at all raises even though the matching entry was already read.
    QTest::newRow("entry line without any tab") << QStringLiteral(">Catalog\n/a\tA\tx\nbroken\n")
                                                << QStringLiteral("/a");
    QTest::newRow("matching entry without a tab after the name")
        << QStringLiteral(">Catalog\n/b\tB\tx\n/a\tA\n") << QStringLiteral("/a");
    // After "/a\t", the blank, tab, CR and LF are all skipped and the text ends, so no name ever
    // starts.
    QTest::newRow("matching entry whose name is never reached") << QStringLiteral(">Catalog\n/a\t \t\r\n")
                                                                << QStringLiteral("/a");
}

void TestCatalogFormat::unreadableEntries()
{
    QFETCH(QString, text);
    QFETCH(QString, alias);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    ContentCollection collection;
    collection.szRootdir = alias;
    try {
        collection.parseCatalog(text);
        // Reached only when parseCatalog returns normally, which fails the row.
        QFAIL("no error raised");
    } catch (const NumberedError &error) {
        // Shown by the lookup as "<description> while attempting to get Collection Name."
        QCOMPARE(error.number(), ErrorNumber::ServerNotFound);
        // The failure is reported only as a NumberedError carrying ServerNotFound and this
        // description; parseCatalog itself shows nothing.
        QCOMPARE(error.description(), QStringLiteral("Error Parsing Catalog File"));
    }
    QCOMPARE(describe(prompt), QStringList{});
}

void TestCatalogFormat::invalidMarker_data()
{
    QTest::addColumn<QString>("text");

    // The marker must be the very first characters of the text. Empty text, a leading blank, a
    // cut-short ">CATALO" and a commented marker all give one invalid-catalogue message and an
    // empty name, without raising.
    QTest::newRow("empty") << QString();
    QTest::newRow("error page") << QStringLiteral("<html><title>404 Not Found</title></html>");
    QTest::newRow("marker behind a blank") << QStringLiteral(" >Catalog\n/a\tA\tx\n");
    QTest::newRow("marker cut short") << QStringLiteral(">CATALO\n/a\tA\tx\n");
    QTest::newRow("only comments") << QStringLiteral("# >Catalog\n");
}

void TestCatalogFormat::invalidMarker()
{
    QFETCH(QString, text);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    ContentCollection collection;
    collection.szRootdir = QStringLiteral("/a");
    QCOMPARE(collection.parseCatalog(text), QString());
    // Exactly one message is recorded, and no exception escapes.
    QCOMPARE(describe(prompt), QStringList{kInvalidCatalog});
}

void TestCatalogFormat::lengthLimitOf16BitPositions()
{
    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    ContentCollection collection;
    collection.szRootdir = QStringLiteral("/a");
    // The header and the entry take 16 characters, so 32751 '#' bring the text to 32767
    // characters, the largest size accepted.
    QString text = QStringLiteral(">Catalog\n/a\tA\tx\n");
    text += QString(32767 - text.size(), u'#');
    // At 32767 characters the entry is still found. With one more character, 32768 in all,
    // parseCatalog raises Overflow instead.
    QCOMPARE(collection.parseCatalog(text), QStringLiteral("A"));
    QCOMPARE(errorNumberOf([&] { collection.parseCatalog(text + u'#'); }), ErrorNumber::Overflow);
    QCOMPARE(describe(prompt), QStringList{});
}

void TestCatalogFormat::binaryText_data()
{
    QTest::addColumn<QString>("text");
    // error holds the ErrorNumber expected to be raised, or 0 when parseCatalog must return
    // normally.
    QTest::addColumn<qint32>("error"); // 0: none raised
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("messages");

    // Every 256 characters the same run of all 256 codes, each holding one
    // tab and one line feed.
    QByteArray binary;
    for (int i = 0; i < 20000; ++i)
        binary.append(char((i * 131 + 7) % 256));
    // The last line (after the last line feed) holds no tab: an unreadable entry.
    QTest::newRow("after the marker") << QString::fromLatin1(">CATALOG\n" + binary) << ErrorNumber::ServerNotFound
                                      << QString() << QStringList{};
    // Without the marker at the start, the binary text gives only the invalid-catalogue message
    // and an empty result, with no error.
    QTest::newRow("without the marker") << QString::fromLatin1(binary) << 0 << QString()
                                        << QStringList{kInvalidCatalog};
}

void TestCatalogFormat::binaryText()
{
    QFETCH(QString, text);
    QFETCH(qint32, error);
    QFETCH(QString, name);
    QFETCH(QStringList, messages);

    RecordingPrompt prompt;
    ScopedPrompt scoped(prompt);
    ContentCollection collection;
    collection.szRootdir = QStringLiteral("/a");
    // If a row expects an error but nothing is raised, the first QCOMPARE fails because error is
    // non-zero. If an unexpected error is raised, the catch compares its number with 0 and fails.
    try {
        const QString read = collection.parseCatalog(text);
        QCOMPARE(qint32(0), error);
        QCOMPARE(read, name);
    } catch (const NumberedError &raised) {
        QCOMPARE(raised.number(), error);
        QCOMPARE(raised.description(), QStringLiteral("Error Parsing Catalog File"));
    }
    // Checked after both paths, so the messages must match whether or not an error was raised.
    QCOMPARE(describe(prompt), messages);
}

QTEST_GUILESS_MAIN(TestCatalogFormat)
#include "tst_catalog_format.moc"
