// A request abandoned while it waits (the progress dialog's Cancel, Ctrl-C)
// ends the course as Cancel does, wherever it happens: no message, no
// retry of that request, nothing more asked of the server, and only the
// favourites loaded whole are kept.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "RecordingPrompt.h"

#include <QtTest>

namespace {

// The request path of the description for record in collection alias, used as a request to hold.
QString description(const QString &alias, int record)
{
    return CollectionsFolder::descriptionTarget(alias, record);
}

} // namespace

class TestCancelledRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelWhileARequestIsHeld_data();
    void cancelWhileARequestIsHeld();

private:
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
};

void TestCancelledRequest::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    // The favourites run a1, then the compound object b9 whose description is written here, then
    // a2, spanning two collections.
    m_folder->write(QStringLiteral("b/cpd/1.xml"), CollectionsFolder::postCardOfB());
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1),
                            QStringLiteral("/b/cpd/1.xml /b/thumb/1.png 9"),
                            CollectionsFolder::line(QStringLiteral("a"), 2)});
    // The server serves this folder, so the favourites set above are what the wizard loads.
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_prompt.clear();
}

void TestCancelledRequest::cleanup()
{
    m_server.reset();
    m_folder.reset();
}

void TestCancelledRequest::cancelWhileARequestIsHeld_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QStringList>("titlesKept");

    const QStringList none;
    const QStringList first{QStringLiteral("T a1")};
    const QStringList firstTwo{QStringLiteral("T a1"), QStringLiteral("T b9")};
    // Each row names the request to hold and the titles of the favourites already loaded whole by
    // then. Requests follow favourite order, so holding anything before a1 is complete keeps
    // nothing, anything of b keeps a1, and a2's description or thumbnail keeps a1 and b9.
    QTest::newRow("the list of favourites") << QStringLiteral("/cgi-bin/getfavorites.exe") << none;
    QTest::newRow("the catalogue") << QStringLiteral("/catalog.txt") << none;
    QTest::newRow("a configuration") << QStringLiteral("/a/index/etc/config.txt") << none;
    QTest::newRow("the second collection's configuration") << QStringLiteral("/b/index/etc/config.txt") << first;
    QTest::newRow("a compound object") << QStringLiteral("/b/cpd/1.xml") << first;
    QTest::newRow("a page's description") << description(QStringLiteral("b"), 2) << first;
    QTest::newRow("a description") << description(QStringLiteral("a"), 2) << firstTwo;
    QTest::newRow("a thumbnail") << QStringLiteral("/a/thumb/2.png") << firstTwo;
}

void TestCancelledRequest::cancelWhileARequestIsHeld()
{
    const SequentialFetching sequential; // the held request must be the last one made
    QFETCH(QString, held);
    QFETCH(QStringList, titlesKept);
    SampleServer &server = m_server->server();
    // Held for good: only the cancel can end the wait.
    server.setFault(held, Fault::hold());
    QObject context;
    int cancels = 0;
    // The slot runs when the server starts holding a request; counting the calls shows that
    // exactly one request was held.
    connect(&server, &SampleServer::requestHeld, &context, [&cancels] {
        ++cancels;
        Inet::instance().cancel(); // what the progress dialog's Cancel and Ctrl-C do
    });
    ScriptedScreens screens;
    screens.url = m_server->baseUrl();
    ScopedPrompt installed(m_prompt);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    // A cancelled run ends the wizard with false.
    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(cancels, 1);
    // Cancel shows no message.
    QCOMPARE(m_prompt.messages().size(), 0);
    const QStringList log = server.requestLog();
    // The held request is the last in the log and appears once: it was not retried and nothing
    // followed it.
    QCOMPARE(log.constLast(), held);
    QCOMPARE(log.count(held), 1);
    // The last two screen events unload the progress dialog and then the forms.
    QCOMPARE(screens.events.mid(screens.events.size() - 2),
             (QStringList{QStringLiteral("unloadProgress"), QStringLiteral("unloadForms")}));
    QStringList titles;
    // Items are numbered from 1.
    for (qint32 i = 1; i <= vellora.returnNumItems(); ++i)
        titles << vellora.getTitle(i);
    QCOMPARE(titles, titlesKept);
}

QTEST_MAIN(TestCancelledRequest)
#include "tst_cancelled_request.moc"
