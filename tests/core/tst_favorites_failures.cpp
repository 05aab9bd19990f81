// Every way loading My Favorites can fail, with the exact message shown.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "platform/http/Inet.h"
#include "RecordingPrompt.h"

#include <QTcpServer>
#include <QtTest>

namespace {

// Exact texts the prompt must show; they are compared whole, so any changed word fails the
// comparison.
const QString kServerNotFound
    = QStringLiteral("Could not find a Vellora Server.  Please check the URL and try again.");
const QString kNoFavorites
    = QStringLiteral("There are no items saved in My Favorites for the specified server URL.");
const QString kParsing = QStringLiteral(
    "Error parsing My Favorites.  This can occur when an item stored in My Favorites is deleted from a "
    "Collection.  Please review My Favorites, delete any invalid items and rerun the import wizard.");
const QString kBadHeader = QStringLiteral("The My Favorites page from the server has an invalid header.");

// Wraps favourite data between the start and end markers of a minimal page, so rows vary only what
// lies between them.
QByteArray page(const QByteArray &data)
{
    return "<html><body>My Favorites<!--start of data-->\n" + data + "<!--end of data--></body></html>";
}

// One favourite line for record in collection alias, as bytes to splice into a page body.
QByteArray lineBytes(const char *alias, int record)
{
    return CollectionsFolder::line(QString::fromLatin1(alias), record).toUtf8();
}

} // namespace

class TestFavoritesFailures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void servedPageFails_data();
    void servedPageFails();
    void noServerAtTheAddress_data();
    void noServerAtTheAddress();
    void notFoundPage();
    void componentTimeOutShowsItsDescription();
    void collectionMissingFromCatalogue();

private:
    // Runs the wizard once; returns its result.
    bool run(const QString &url);
    void checkProgressUnloaded() const;

    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<ScriptedScreens> m_screens;
    std::unique_ptr<Vellora> m_vellora;
    RecordingPrompt m_prompt;
};

// Each slot gets a new folder, server, screens and Vellora, so no state carries over from an
// earlier row.
void TestFavoritesFailures::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_vellora = std::make_unique<Vellora>();
    VelloraSeams::attachScreens(*m_vellora, *m_screens);
    m_prompt.clear();
}

void TestFavoritesFailures::cleanup()
{
    m_vellora.reset();
    m_server.reset();
    m_folder.reset();
    // The time unit lives on the Inet singleton and componentTimeOutShowsItsDescription shrinks
    // it, so it is set back here for the slots that follow.
    Inet::instance().setTimeUnit(std::chrono::milliseconds(1000));
}

// The prompt recorder is installed only for the duration of this call.
bool TestFavoritesFailures::run(const QString &url)
{
    ScopedPrompt installed(m_prompt);
    m_screens->url = url;
    return m_vellora->startWizard(11);
}

// A failed run must still end by unloading the progress dialog and then the forms, and must never
// reach a summary screen.
void TestFavoritesFailures::checkProgressUnloaded() const
{
    const QStringList &events = m_screens->events;
    QVERIFY(events.size() >= 2);
    QCOMPARE(events.at(events.size() - 2), QStringLiteral("unloadProgress"));
    QCOMPARE(events.last(), QStringLiteral("unloadForms"));
    QVERIFY(!events.join(u'|').contains(QStringLiteral("summary:")));
}

void TestFavoritesFailures::servedPageFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("itemsLoaded");

    // A page with no usable data section, or no page at all, is taken as no server being there.
    QTest::newRow("empty page") << QByteArray() << QStringList{kServerNotFound} << 0;
    QTest::newRow("page reporting HTTP 404 - File not found")
        << QByteArray("<html>HTTP 404 - File not found</html>") << QStringList{kServerNotFound} << 0;
    QTest::newRow("no data section") << QByteArray("<html><body>Welcome</body></html>")
                                     << QStringList{kServerNotFound} << 0;
    QTest::newRow("end marker missing") << QByteArray("<!--start of data-->\n0 1 0\n" + lineBytes("a", 1) + " \r\n")
                                        << QStringList{kServerNotFound} << 0;
    // The header is a status, a count and a third integer separated by blanks; a non-zero status
    // is reported with its number.
    QTest::newRow("non-zero status") << page("7 2 0\n" + lineBytes("a", 1) + " \r\n")
                                     << QStringList{QStringLiteral("The server reported error 7.")} << 0;
    // Statuses that share a number with the loader's own silent endings are
    // still the server's errors, and are said.
    QTest::newRow("status 1001") << page("1001 2 0\n" + lineBytes("a", 1) + " \r\n")
                                 << QStringList{QStringLiteral("The server reported error 1001.")} << 0;
    QTest::newRow("status 35763") << page("35763 2 0\n" + lineBytes("a", 1) + " \r\n")
                                  << QStringList{QStringLiteral("The server reported error 35763.")} << 0;
    // A count of zero means My Favorites is empty.
    QTest::newRow("count 0") << page("0 0 0\n") << QStringList{kNoFavorites} << 0;
    // A header that is not three integers separated by blanks, or that has no line feed, gets the
    // invalid-header message.
    QTest::newRow("header without blanks") << page("0\n" + lineBytes("a", 1) + " \r\n") << QStringList{kBadHeader} << 0;
    QTest::newRow("count not a number") << page("0 two 0\n" + lineBytes("a", 1) + " \r\n")
                                        << QStringList{kBadHeader} << 0;
    QTest::newRow("status not a number") << page("ok 1 0\n" + lineBytes("a", 1) + " \r\n")
                                         << QStringList{kBadHeader} << 0;
    QTest::newRow("third integer not a number") << page("0 1 x\n" + lineBytes("a", 1) + " \r\n")
                                                << QStringList{kBadHeader} << 0;
    QTest::newRow("header without line feed") << page("0 1 0") << QStringList{kBadHeader} << 0;
    QTest::newRow("header without favourite lines")
        << page("0 1 0\n") << QStringList{QStringLiteral("The My Favorites page holds no favourites after its header.")}
        << 0;
    // The third line has only two columns, so parsing stops there with the two favourites before
    // it loaded.
    QTest::newRow("line with two spaces after two good ones")
        << page("0 3 0\n" + lineBytes("a", 1) + " \r\n" + lineBytes("b", 1) + " \r\n/a/image/3.jpg /a/thumb/3.png\r\n")
        << QStringList{kParsing} << 2;
    QTest::newRow("object path without alias")
        << page("0 2 0\n" + lineBytes("a", 1) + " \r\nnoslash /a/thumb/3.png 3 \r\n") << QStringList{kParsing} << 1;
    // An empty line between favourites also stops the parse, after one item.
    QTest::newRow("empty line") << page("0 2 0\n" + lineBytes("a", 1) + " \r\n\n" + lineBytes("a", 2) + " \r\n")
                                << QStringList{kParsing} << 1;
}

void TestFavoritesFailures::servedPageFails()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, messages);
    QFETCH(int, itemsLoaded);
    // The favourites request is answered with the row's body in place of the folder's page.
    m_server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::body(body));

    QVERIFY(!run(m_server->baseUrl()));

    QCOMPARE(m_prompt.texts(), messages);
    // Every message is shown with the title Error, an Ok button and the exclamation icon.
    for (const RecordingPrompt::Message &message : m_prompt.messages()) {
        QCOMPARE(message.title, QStringLiteral("Error"));
        QCOMPARE(message.buttons, Prompt::Buttons::Ok);
        QCOMPARE(message.icon, Prompt::Icon::Exclamation);
    }
    // Favourites read before a bad line stay loaded.
    QCOMPARE(m_vellora->returnNumItems(), itemsLoaded);
    // iItemCount stays 0 even where favourites were loaded.
    QCOMPARE(m_vellora->iItemCount, 0);
    checkProgressUnloaded();
}

void TestFavoritesFailures::noServerAtTheAddress_data()
{
    QTest::addColumn<QString>("url");
    // The probe takes a free local port and closes it before the run, so connecting there finds no
    // listener.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    QTest::newRow("nobody listens") << QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    // What Next makes of an empty field.
    QTest::newRow("no host in the address") << QStringLiteral("http://");
}

void TestFavoritesFailures::noServerAtTheAddress()
{
    QFETCH(QString, url);

    QVERIFY(!run(url));

    QCOMPARE(m_prompt.texts(), QStringList{kServerNotFound});
    checkProgressUnloaded();
}

void TestFavoritesFailures::notFoundPage()
{
    // A URL below which the server has nothing answers with its 404 page.
    QVERIFY(!run(m_server->baseUrl() + QStringLiteral("/no/such/place")));

    // A 404 from the server is treated like no server at all.
    QCOMPARE(m_prompt.texts(), QStringList{kServerNotFound});
    checkProgressUnloaded();
}

void TestFavoritesFailures::componentTimeOutShowsItsDescription()
{
    // 120 time units of silence end the request; here a unit is a millisecond.
    Inet::instance().setTimeUnit(std::chrono::milliseconds(1));
    // The favourites response is delayed long enough that the shortened timeout ends the request
    // first.
    m_server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::delay(30000));

    QVERIFY(!run(m_server->baseUrl()));

    QCOMPARE(m_prompt.messages().size(), 1);
    const QString text = m_prompt.messages().constFirst().text;
    // Only the opening words and " timed out" are fixed; the rest of the text is not compared.
    QVERIFY2(text.startsWith(QStringLiteral("The request to ")) && text.contains(QStringLiteral(" timed out")),
             qPrintable(text));
    QCOMPARE(m_prompt.messages().constFirst().title, QStringLiteral("Error"));
    checkProgressUnloaded();
}

void TestFavoritesFailures::collectionMissingFromCatalogue()
{
    // Collection z is not in the catalogue. a1 loads, z fails with the catalogue message and then
    // the parsing message, and a2 is never reached.
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("z"), 1),
                            CollectionsFolder::line(QStringLiteral("a"), 2)});

    QVERIFY(!run(m_server->baseUrl()));

    QCOMPARE(m_prompt.texts(),
             QStringList({QStringLiteral("Error Parsing Catalog File while attempting to get Collection Name."), kParsing}));
    // Only collection a was set up, holding the single item a1.
    QCOMPARE(m_vellora->lNumCollections, 1);
    QCOMPARE(m_vellora->returnNumItems(), 1);
    checkProgressUnloaded();
}

QTEST_MAIN(TestFavoritesFailures)
#include "tst_favorites_failures.moc"
