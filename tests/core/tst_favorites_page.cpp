// How the My Favorites page is read: markers, header, line endings, the
// dropped last characters, grouping by alias.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"
#include "collection/ContentCollection.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "RecordingPrompt.h"

#include <QtTest>

namespace {

// The one prompt text a failing row expects, compared whole against what RecordingPrompt recorded.
const QString kParsing = QStringLiteral(
    "Error parsing My Favorites.  This can occur when an item stored in My Favorites is deleted from a "
    "Collection.  Please review My Favorites, delete any invalid items and rerun the import wizard.");

// Builds one favourite line for `alias` and `record` as UTF-8 bytes, so that rows can splice it
// into a raw page; each row adds the line's ending itself.
QByteArray fav(const char *alias, int record)
{
    return CollectionsFolder::line(QString::fromLatin1(alias), record).toUtf8();
}

} // namespace

class TestFavoritesPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pages_data();
    void pages();
    void serverUrlEndingInSlashIsUsedUnchanged();

private:
    // Made afresh in init for each test function and row, so no favourites or faults carry over
    // between them.
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
};

void TestFavoritesPage::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    // The server serves the folder's root, so the folder has to outlive it.
    m_server = std::make_unique<ServerThread>(m_folder->root());
}

void TestFavoritesPage::cleanup()
{
    // Reset in the reverse order of init: the server stops before the folder it serves is removed.
    m_server.reset();
    m_folder.reset();
}

void TestFavoritesPage::pages_data()
{
    QTest::addColumn<QByteArray>("page");
    // What startWizard is expected to return for this page.
    QTest::addColumn<bool>("finished");
    // The titles of the loaded items in host order, "|" between collections.
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QStringList>("messages");

    // Lower-case markers for most rows; the first two rows try other cases.
    const QByteArray start = "<html><!--start of data-->";
    const QByteArray end = "<!--end of data--></html>";

    QTest::newRow("upper-case markers")
        << "<HTML><!--START OF DATA-->\n0 1 0\n" + fav("a", 1) + " \r\n<!--END OF DATA--></HTML>" << true
        << "T a1" << QStringList();
    QTest::newRow("mixed-case markers, text before and after")
        << "<p>x</p><!--Start Of Data-->\r\n0 1 0\r\n" + fav("a", 1) + " \r\n<!--End Of Data--><p>y</p>" << true
        << "T a1" << QStringList();
    QTest::newRow("same alias twice gives one collection")
        << start + "\n0 2 0\n" + fav("a", 1) + " \r\n" + fav("a", 2) + " \r\n" + end << true << "T a1,T a2"
        << QStringList();
    QTest::newRow("a, b, a gives two collections, a holding the first and third")
        << start + "\n0 3 0\n" + fav("a", 1) + " \r\n" + fav("b", 1) + " \r\n" + fav("a", 3) + " \r\n" + end << true
        << "T a1,T a3|T b1" << QStringList();
    QTest::newRow("LF endings, text after the third space")
        << start + "\n0 2 0\n" + fav("a", 1) + " x\n" + fav("a", 2) + " x\n" + end << true << "T a1,T a2"
        << QStringList();
    // Together with the rows around it, this shows that a line needs at least two characters after
    // its third space, line ending included: " x\n" and " \r\n" load, while " \n" does not, so
    // only a1 is loaded and the parsing message is shown.
    QTest::newRow("LF endings, last line ends at its third space")
        << start + "\n0 2 0\n" + fav("a", 1) + " x\n" + fav("a", 2) + " \n" + end << false << "T a1"
        << QStringList{kParsing};
    QTest::newRow("CR LF endings, nothing after the third space")
        << start + "\n0 2 0\r\n" + fav("a", 1) + " \r\n" + fav("b", 2) + " \r\n" + end << true << "T a1|T b2"
        << QStringList();
    QTest::newRow("CR LF endings, text after the third space")
        << start + "\n0 2 0\r\n" + fav("a", 1) + " more\r\n" + fav("b", 2) + " more\r\n" + end << true
        << "T a1|T b2" << QStringList();
    QTest::newRow("last line right before the end marker, two characters after its third space")
        << start + "\n0 2 0\n" + fav("a", 1) + " x\n" + fav("a", 2) + " xy" + end << true << "T a1,T a2"
        << QStringList();
    // The same rule with no line ending: " xy" before the end marker loads and " x" fails.
    QTest::newRow("last line right before the end marker, one character after its third space")
        << start + "\n0 2 0\n" + fav("a", 1) + " x\n" + fav("a", 2) + " x" + end << false << "T a1"
        << QStringList{kParsing};
    QTest::newRow("a lone space line before the end marker")
        << start + "\n0 1 0\n" + fav("a", 1) + " x\n \n" + end << true << "T a1" << QStringList();
    QTest::newRow("blank characters between marker, header and lines are skipped")
        << start + " \t\r\n 0 1 0\n\t \r\n" + fav("c", 4) + " \r\n" + end << true << "T c4" << QStringList();
    // Nineteen filler bytes put the header at index 19, the 20th character.
    QTest::newRow("no start marker: the section starts at the 20th character")
        << QByteArray(19, 'x') + "0 1 0\n" + fav("b", 3) + " \r\n" + end << true << "T b3" << QStringList();
    // The header announces one favourite but both lines are loaded: the count in the header does
    // not limit the lines read.
    QTest::newRow("more lines than the header announced")
        << start + "\n0 1 0\n" + fav("a", 1) + " \r\n" + fav("a", 2) + " \r\n" + end << true << "T a1,T a2"
        << QStringList();
}

void TestFavoritesPage::pages()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, finished);
    QFETCH(QString, loaded);
    QFETCH(QStringList, messages);
    // The row's bytes are served in place of the favourites page, so the folder's own favourites
    // are never read.
    m_server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::body(page));
    ScriptedScreens screens;
    screens.url = m_server->baseUrl();
    RecordingPrompt prompt;
    // Installs the recording prompt for this scope, so the messages shown during the wizard can be
    // read back.
    ScopedPrompt installed(prompt);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QCOMPARE(vellora.startWizard(10), finished);

    QCOMPARE(prompt.texts(), messages);
    QStringList collections;
    // Items are numbered from 1 across all collections in host order; for "T a1,T a3|T b1", titles
    // 1 and 2 make the first group and title 3 the second, and the groups are joined again to
    // compare with `loaded`.
    qint32 number = 1;
    for (const QString &group : loaded.split(u'|')) {
        QStringList titles;
        for (qsizetype k = 0; k < group.split(u',').size(); ++k)
            titles << vellora.getTitle(number++);
        collections << titles.join(u',');
    }
    QCOMPARE(collections.join(u'|'), loaded);
    // By now `number` is one past the last title read, so `number - 1` is the number of items
    // loaded.
    QCOMPARE(vellora.returnNumItems(), number - 1);
    QCOMPARE(vellora.lNumCollections, qint32(collections.size()));
    if (finished) {
        // No singular form: one favourite in one collection still reads "collections.".
        const QString summary = QStringLiteral("summary:Adding %1 from %2 collections.:%2")
                                    .arg(number - 1)
                                    .arg(collections.size());
        QVERIFY2(screens.events.contains(summary), qPrintable(screens.events.join(u'\n')));
    }
}

void TestFavoritesPage::serverUrlEndingInSlashIsUsedUnchanged()
{
    // No fault here: the server answers with the folder's own favourites page, which holds one
    // line.
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("b"), 5)});
    ScriptedScreens screens;
    // The base URL with a trailing "/", so the request path and the item addresses start with a
    // doubled slash.
    screens.url = m_server->baseUrl() + u'/';
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(vellora.startWizard(11));

    // The trailing "/" is kept: the request and the item addresses show it.
    QCOMPARE(m_server->server().requestLog().constFirst(), QStringLiteral("//cgi-bin/getfavorites.exe"));
    // The object address is built from the URL as given, slash included.
    QCOMPARE(vellora.getItem(1)->szObjectURL, m_server->baseUrl() + QStringLiteral("//b/image/5.jpg"));
    QCOMPARE(vellora.getItem(1)->szCollection, QStringLiteral("Beta"));
    QCOMPARE(vellora.getTitle(1), QStringLiteral("T b5"));
}

QTEST_MAIN(TestFavoritesPage)
#include "tst_favorites_page.moc"
