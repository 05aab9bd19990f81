// Fetching ahead, seen from the server: no more connections than allowed,
// no further ahead than the window, nothing more fetched ahead once the
// server says it is overloaded, and a Cancel that ends the course at once
// however many requests are under way, leaving none of their files.
//
// The server parks (holds) the descriptions and thumbnails of collection
// /a, so that the requests fetched ahead stay under way until the test
// answers them: what is under way at that moment does not depend on how
// fast anything runs.

#include "CollectionsFolder.h"
#include "RecordingPrompt.h"
#include "ScriptedScreens.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "platform/WorkingFolder.h"
#include "platform/http/Inet.h"
#include "platform/http/Prefetcher.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kRecords = 9;

QString description(int record)
{
    return CollectionsFolder::descriptionTarget(QStringLiteral("a"), record);
}

QString thumbnail(int record)
{
    return QStringLiteral("/a/thumb/%1.png").arg(record);
}

const QString kFavorites = QStringLiteral("/cgi-bin/getfavorites.exe");
const QString kCatalogue = QStringLiteral("/catalog.txt");
const QString kConfiguration = QStringLiteral("/a/index/etc/config.txt");

// What the loading asks for, after the catalogue, for favourites 1 to `last`.
QStringList loadingOf(int first, int last)
{
    QStringList targets;
    for (int record = first; record <= last; ++record)
        targets << description(record) << thumbnail(record);
    return targets;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The folders of requests fetched ahead in the working folder. (Their files
// have no name where the system can make such files.)
QStringList aheadFolders()
{
    const QDir folder(WorkingFolder::instance().path());
    return folder.entryList({QStringLiteral("ahead-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

class TestPrefetching : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldRequestsShowTheBounds_data();
    void heldRequestsShowTheBounds();
    void overloadedServerTurnsFetchingAheadOff_data();
    void overloadedServerTurnsFetchingAheadOff();
    void cancelWithRequestsUnderWayEndsAtOnce();
    void droppingAbandonsTheRequestsUnderWay();

private:
    // Runs the course over the nine favourites of /a; every description and
    // thumbnail is held until `heldToRelease` have arrived, then all are
    // answered (and no more held). Returns the requests made by then.
    QStringList runHolding(int heldToRelease);

    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_installed;
    std::unique_ptr<ScriptedScreens> m_screens;
    bool m_loaded = false;
};

void TestPrefetching::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    QStringList lines;
    for (int record = 1; record <= kRecords; ++record)
        lines << CollectionsFolder::line(QStringLiteral("a"), record);
    m_folder->setFavorites(lines);
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_screens->url = m_server->baseUrl();
    m_prompt.clear();
    m_installed = std::make_unique<ScopedPrompt>(m_prompt);
    for (const QString &target : loadingOf(1, kRecords))
        m_server->server().setFault(target, Fault::hold());
}

void TestPrefetching::cleanup()
{
    Prefetcher &prefetcher = Inet::instance().prefetcher();
    prefetcher.setConnections(HttpLimits::DefaultConnections);
    prefetcher.setWindow(HttpLimits::DefaultWindow);
    m_installed.reset();
    m_screens.reset();
    m_server.reset();
    m_folder.reset();
}

QStringList TestPrefetching::runHolding(int heldToRelease)
{
    SampleServer &server = m_server->server();
    QStringList atRelease;
    int held = 0;
    QObject context;
    connect(&server, &SampleServer::requestHeld, &context, [&] {
        if (++held != heldToRelease)
            return;
        atRelease = server.requestLog();
        server.clearFaults();
        server.releaseHeld();
    });
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    m_loaded = vellora.startWizard(11);
    if (m_loaded) {
        for (qint32 i = 1; i <= vellora.returnNumItems(); ++i)
            vellora.getObject(i);
    }
    return atRelease;
}

void TestPrefetching::heldRequestsShowTheBounds_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("held"); // requests of /a's favourites under way at once

    // One connection is the course's own: the request ahead that it waits
    // for (favourite 1's description) takes it, and the plan has the others.
    // The configuration is answered at once and its connection goes to the
    // next request; the others are held.
    QTest::newRow("6 connections") << 6 << 16 << 6;
    QTest::newRow("3 connections") << 3 << 16 << 3;
    // The favourite the course waits for and the one after it: the
    // configuration's answer starts nothing more.
    QTest::newRow("window of 1 favourite") << 6 << 1 << 4;
    QTest::newRow("window of 2 favourites") << 6 << 2 << 6;
}

void TestPrefetching::heldRequestsShowTheBounds()
{
    QFETCH(int, connections);
    QFETCH(int, window);
    QFETCH(int, held);
    Prefetcher &prefetcher = Inet::instance().prefetcher();
    prefetcher.setConnections(connections);
    prefetcher.setWindow(window);

    const QStringList atRelease = runHolding(held);

    QVERIFY(m_loaded);
    QCOMPARE(atRelease.mid(0, 2), (QStringList{kFavorites, kCatalogue}));
    QCOMPARE(sorted(atRelease.mid(2)), sorted(QStringList{kConfiguration} + loadingOf(1, kRecords).mid(0, held)));
    QVERIFY2(m_server->server().peakOpenConnections() <= connections,
             qPrintable(QString::number(m_server->server().peakOpenConnections())));
    // Every request was made once, the objects' too.
    QStringList expected{kFavorites, kCatalogue, kConfiguration};
    expected << loadingOf(1, kRecords);
    for (int record = 1; record <= kRecords; ++record)
        expected << QStringLiteral("/a/image/%1.jpg").arg(record);
    QCOMPARE(sorted(m_server->server().requestLog()), sorted(expected));
    QCOMPARE(prefetcher.inFlight(), 0);
    // The objects, each a favourite of the window, were fetched as far ahead
    // as the window allows, and no further.
    if (window < held)
        QCOMPARE(prefetcher.furthestAhead(), window);
}

void TestPrefetching::overloadedServerTurnsFetchingAheadOff_data()
{
    QTest::addColumn<QString>("configurationFault"); // none when empty
    QTest::addColumn<bool>("backsOff");

    QTest::newRow("the configuration answered") << QString() << false;
    QTest::newRow("503 for the configuration") << QStringLiteral("status:503") << true;
}

void TestPrefetching::overloadedServerTurnsFetchingAheadOff()
{
    QFETCH(QString, configurationFault);
    QFETCH(bool, backsOff);
    // The configuration is answered first, all else is held.
    if (!configurationFault.isEmpty())
        m_server->server().setFault(kConfiguration, Fault::fromText(configurationFault).value());

    // Taken over by the course, the configuration frees a connection for
    // favourite 3's description. Answered, it lets favourite 3's thumbnail
    // follow once the course waits for favourite 1; refused, it leaves the
    // rest to the course, one request after the other.
    const int held = backsOff ? 5 : 6;
    const QStringList atRelease = runHolding(held);

    QVERIFY(m_loaded);
    const QStringList log = m_server->server().requestLog();
    QCOMPARE(atRelease.mid(0, 2), (QStringList{kFavorites, kCatalogue}));
    QCOMPARE(sorted(atRelease.mid(2)), sorted(QStringList{kConfiguration} + loadingOf(1, kRecords).mid(0, held)));
    if (backsOff) {
        // From the release on, the loading asks for each answer when it needs it.
        QCOMPARE(log.mid(atRelease.size(), 2 * kRecords - held), loadingOf(1, kRecords).mid(held));
    }
}

void TestPrefetching::cancelWithRequestsUnderWayEndsAtOnce()
{
    SampleServer &server = m_server->server();
    int held = 0;
    QStringList aheadBeforeCancel;
    QObject context;
    // All the room taken by held requests, the course waiting for one of
    // them: the progress dialog's Cancel (Ctrl-C does the same).
    connect(&server, &SampleServer::requestHeld, &context, [&] {
        if (++held != HttpLimits::DefaultConnections)
            return;
        aheadBeforeCancel = aheadFolders();
        Inet::instance().cancel();
    });
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    // Nothing is ever answered: the course returns without waiting for the
    // held requests.
    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(held, HttpLimits::DefaultConnections);
    QCOMPARE(aheadBeforeCancel.size(), 1); // the folder of their files
    QCOMPARE(m_prompt.messages().size(), 0);
    QCOMPARE(vellora.returnNumItems(), 0);
    QCOMPARE(m_screens->events.mid(m_screens->events.size() - 2),
             (QStringList{QStringLiteral("unloadProgress"), QStringLiteral("unloadForms")}));
    QCOMPARE(Inet::instance().prefetcher().inFlight(), 0);
    QCOMPARE(aheadFolders(), QStringList());
    QCOMPARE(Inet::instance().stillExecuting(), false);
}

void TestPrefetching::droppingAbandonsTheRequestsUnderWay()
{
    // Two thumbnails fetched ahead and held for good: dropping the plan
    // counts them off at once, and their files go with them.
    Prefetcher &prefetcher = Inet::instance().prefetcher();
    SampleServer &server = m_server->server();
    const QString base = m_server->baseUrl();
    prefetcher.start({{base + thumbnail(1), Prefetcher::Answer::Bytes, 60, 0},
                      {base + thumbnail(2), Prefetcher::Answer::Bytes, 60, 0}},
                     WorkingFolder::instance().path());
    QObject context;
    int held = 0;
    QEventLoop untilHeld;
    connect(&server, &SampleServer::requestHeld, &context, [&] {
        if (++held == 2)
            untilHeld.quit();
    });
    if (held < 2)
        untilHeld.exec();
    QCOMPARE(held, 2);
    QCOMPARE(prefetcher.inFlight(), 2);
    QCOMPARE(aheadFolders().size(), 1);

    prefetcher.dropAll();

    QCOMPARE(prefetcher.inFlight(), 0);
    QCOMPARE(aheadFolders(), QStringList());
}

QTEST_MAIN(TestPrefetching)
#include "tst_prefetching.moc"
