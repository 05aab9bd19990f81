// The unattended pages: the welcome page answered as Next would, the summary
// page finished with given choices, progress as a text bar, messages as
// lines, Ctrl-C as Cancel, however often it is pressed.

#include "CollectionsFolder.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"
#include "InterruptWatcher.h"
#include "core/ServerUrlList.h"
#include "UnattendedScreens.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

// Everything written to a temporary stream, as text.
QString readAll(FILE *stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
}

} // namespace

class TestUnattended : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void finishedRunDrawsTheBarAndRemembersTheTypedUrl();
    void summaryChoicesBecomeTheDisplayFlags_data();
    void summaryChoicesBecomeTheDisplayFlags();
    void messagesAreSingleLines();
    void urlThatCannotBeRememberedEndsTheRun();
    void runsAtOnceKeepEveryUrl();
    void summaryWithoutCollectionEndsTheRun();
    void ctrlCCancelsTheLoading();
    void interruptionReachesTheEventLoop_data();
    void interruptionReachesTheEventLoop();
    void signalsAfterTheWatcher_data();
    void signalsAfterTheWatcher();
    void barStaysFullPastTheAnnouncedCount();

private:
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<QTemporaryDir> m_settings;
    FILE *m_stream = nullptr;
};

void TestUnattended::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("b"), 1),
                            CollectionsFolder::line(QStringLiteral("a"), 2)});
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_settings = std::make_unique<QTemporaryDir>();
    qvRegUtils::setStoreFolder(m_settings->path());
    m_stream = std::tmpfile();
    QVERIFY(m_stream);
}

void TestUnattended::cleanup()
{
    std::fclose(m_stream);
    qvRegUtils::setStoreFolder(QString());
    m_server.reset();
    m_folder.reset();
}

void TestUnattended::finishedRunDrawsTheBarAndRemembersTheTypedUrl()
{
    QVERIFY(ServerUrlList::save(11, {}, QStringLiteral("http://remembered.example")));
    const QString typed = m_server->baseUrl().mid(7); // without "http://", as a user may type it
    UnattendedScreens screens({typed, true, true}, m_stream);
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(vellora.startWizard(11));

    QCOMPARE(screens.welcome().szURL(), m_server->baseUrl());
    QCOMPARE(ServerUrlList::load(11), QStringList({QStringLiteral("http://remembered.example"), m_server->baseUrl()}));
    QCOMPARE(vellora.returnNumItems(), 3);
    const QStringList expected{
        QStringLiteral("[--------------------] Getting information from My Favorites. . . Attempting to connect to server."),
        QStringLiteral("[####################] Getting information from My Favorites. . .1 of 1 loaded."),
        QStringLiteral("[--------------------] Loading 3 from My Favorites.   Attempting to connect to server."),
        QStringLiteral("[######--------------] Loading 3 from My Favorites.  1 of 3 loaded."),
        QStringLiteral("[#############-------] Loading 3 from My Favorites.  2 of 3 loaded."),
        QStringLiteral("[####################] Loading 3 from My Favorites.  3 of 3 loaded."),
        QString(),
    };
    QCOMPARE(readAll(m_stream).split(u'\n'), expected);
}

void TestUnattended::summaryChoicesBecomeTheDisplayFlags_data()
{
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("metadata");
    QTest::newRow("both") << true << true;
    QTest::newRow("no title") << false << true;
    QTest::newRow("no metadata") << true << false;
    QTest::newRow("neither") << false << false;
}

void TestUnattended::summaryChoicesBecomeTheDisplayFlags()
{
    QFETCH(bool, title);
    QFETCH(bool, metadata);
    // The URL is remembered already: the welcome answer reads the stored list
    // first, as the page does, and stores the known URL again with its
    // carriage return, adding nothing.
    QVERIFY(qvRegUtils::qvRegStrWrite(ServerUrlList::keyFor(9), QStringLiteral("URL"), m_server->baseUrl()));
    UnattendedScreens screens({m_server->baseUrl(), title, metadata}, m_stream);
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(vellora.startWizard(9));

    QCOMPARE(vellora.bDisplayTitle, title);
    QCOMPARE(vellora.bDisplayMetadata, metadata);
    QCOMPARE(qvRegUtils::qvRegStrRead(ServerUrlList::keyFor(9), QStringLiteral("URL")).text,
             m_server->baseUrl() + u'\r');
}

void TestUnattended::messagesAreSingleLines()
{
    m_server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::body("<!--start of data-->\n0 0 0\n<!--end of data-->"));
    UnattendedScreens screens({m_server->baseUrl(), true, true}, m_stream);
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(!vellora.startWizard(11));

    const QStringList lines = readAll(m_stream).split(u'\n');
    QVERIFY(lines.contains(
        QStringLiteral("Error: There are no items saved in My Favorites for the specified server URL.")));
}

void TestUnattended::urlThatCannotBeRememberedEndsTheRun()
{
    // A file where the settings folder should be: the list cannot be written,
    // so Next would leave the page open, and nobody is there to try again.
    QFile blocker(m_settings->filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qvRegUtils::setStoreFolder(blocker.fileName());
    UnattendedScreens screens({m_server->baseUrl(), true, true}, m_stream);
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(m_server->server().requestLog(), QStringList());
    QVERIFY(readAll(m_stream).contains(QStringLiteral("could not be remembered")));
}

// Eight runs at once in one settings folder, each remembering URLs of its own
// one after the other: each reads the list and writes it back with its URL,
// and none may write back a list that another has added to since it read it.
void TestUnattended::runsAtOnceKeepEveryUrl()
{
    constexpr int kRuns = 8;
    constexpr int kUrlsPerRun = 25;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int run = 1; run <= kRuns; ++run) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral(REMEMBER_URLS_EXE), {m_settings->path(), QStringLiteral("http://run%1").arg(run),
                                                               QString::number(kUrlsPerRun)});
    }
    // Every run is up before any starts remembering.
    for (const auto &process : runs) {
        QVERIFY(process->waitForStarted());
        while (!process->canReadLine())
            QVERIFY(process->waitForReadyRead(60000));
        QCOMPARE(process->readLine(), QByteArray("ready\n"));
    }
    for (const auto &process : runs) {
        process->write("go\n");
        QVERIFY(process->waitForBytesWritten(60000)); // now, not when its end is awaited
    }
    for (const auto &process : runs) {
        QVERIFY(process->waitForFinished(240000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->readAllStandardError(), QByteArray());
        QCOMPARE(process->exitCode(), 0);
    }

    const QStringList stored = ServerUrlList::load(11);
    QCOMPARE(stored.size(), kRuns * kUrlsPerRun);
    for (int run = 1; run <= kRuns; ++run) {
        const QString prefix = QStringLiteral("http://run%1-").arg(run);
        QStringList expected;
        for (int i = 1; i <= kUrlsPerRun; ++i)
            expected << prefix + QString::number(i) + QStringLiteral(".example");
        QStringList ofThisRun;
        for (const QString &url : stored) {
            if (url.startsWith(prefix))
                ofThisRun << url;
        }
        QCOMPARE(ofThisRun, expected);
    }
    // Each URL was new: every one ends with a carriage return but the last.
    QCOMPARE(qvRegUtils::qvRegStrRead(ServerUrlList::keyFor(11), QStringLiteral("URL")).text, stored.join(u'\r'));
}

void TestUnattended::summaryWithoutCollectionEndsTheRun()
{
    // The only character after the header is the section's last, which is
    // cut off: no favourite line is read, and the summary page, which
    // reports the server of the first collection, has none to report.
    m_server->server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"),
                                Fault::body("<!--start of data-->\n0 1 0\nX<!--end of data-->"));
    UnattendedScreens screens({m_server->baseUrl(), true, true}, m_stream);
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(vellora.lNumCollections, 0);
    QVERIFY(!readAll(m_stream).contains(QStringLiteral("Error")));
}

void TestUnattended::ctrlCCancelsTheLoading()
{
    InterruptWatcher interrupts;
    UnattendedScreens screens({m_server->baseUrl(), true, true}, m_stream,
                              [&interrupts] { return interrupts.isInterrupted(); });
    ScopedPrompt prompt(screens.prompt());
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);
    // Ctrl-C while the list is being fetched: unlike a click on the dialog's
    // Cancel it is not forgotten when the favourites phase starts.
    QTimer::singleShot(0, [] { std::raise(SIGINT); });

    QVERIFY(!vellora.startWizard(11));

    QVERIFY(interrupts.isInterrupted());
    QCOMPARE(vellora.returnNumItems(), 1);
    QVERIFY(!readAll(m_stream).contains(QStringLiteral("Error")));
}

void TestUnattended::interruptionReachesTheEventLoop_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("Ctrl-C") << QList<int>{SIGINT};
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM};
    // A signal's default action would end the process before it has removed
    // its files: a repeated one is caught like the first.
    QTest::newRow("Ctrl-C twice") << QList<int>{SIGINT, SIGINT};
    QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM};
    QTest::newRow("Ctrl-C, then SIGTERM, then Ctrl-C") << QList<int>{SIGINT, SIGTERM, SIGINT};
}

// Both signals raise the flag and are announced from the event loop, where
// a request that waits can be abandoned, each time one arrives.
void TestUnattended::interruptionReachesTheEventLoop()
{
    QFETCH(QList<int>, sent);
    InterruptWatcher interrupts;
    QSignalSpy announced(&interrupts, &InterruptWatcher::interrupted);
    QVERIFY(!interrupts.isInterrupted());

    for (int n = 1; n <= sent.size(); ++n) {
        std::raise(sent.at(n - 1));

        QVERIFY(interrupts.isInterrupted());
        QCOMPARE(announced.count(), n - 1); // not from the handler itself
        QTRY_COMPARE(announced.count(), n);
    }
}

void TestUnattended::signalsAfterTheWatcher_data()
{
    QTest::addColumn<bool>("restorePrevious"); // else: ignore
    QTest::addColumn<int>("handled"); // by the handler the process had before
    QTest::newRow("the previous handler is back") << true << 1;
    QTest::newRow("ignored from then on") << false << 0;
}

// When the watcher goes, each signal passes straight to what the process
// asked for: the handler it had before, or nothing at all, so that a program
// that has ended its run is not ended by an interrupt while it exits.
void TestUnattended::signalsAfterTheWatcher()
{
    QFETCH(bool, restorePrevious);
    QFETCH(int, handled);
    static volatile std::sig_atomic_t seen = 0;
    seen = 0;
    struct sigaction counting = {};
    counting.sa_handler = [](int) { seen = seen + 1; };
    sigemptyset(&counting.sa_mask);
    struct sigaction before[2] = {};
    QCOMPARE(sigaction(SIGINT, &counting, &before[0]), 0);
    QCOMPARE(sigaction(SIGTERM, &counting, &before[1]), 0);
    {
        InterruptWatcher interrupts(restorePrevious ? InterruptWatcher::Afterwards::RestorePrevious
                                                    : InterruptWatcher::Afterwards::Ignore);
        std::raise(SIGINT);
        QVERIFY(interrupts.isInterrupted());
    }

    std::raise(SIGINT);
    std::raise(SIGTERM);

    const int seenAfterwards = seen;
    sigaction(SIGINT, &before[0], nullptr);
    sigaction(SIGTERM, &before[1], nullptr);
    QCOMPARE(seenAfterwards, 2 * handled);
}

void TestUnattended::barStaysFullPastTheAnnouncedCount()
{
    QCOMPARE(TextProgressBar::bar(0, 4), QStringLiteral("[--------------------]"));
    QCOMPARE(TextProgressBar::bar(1, 4), QStringLiteral("[#####---------------]"));
    QCOMPARE(TextProgressBar::bar(5, 4), QStringLiteral("[####################]"));
    QCOMPARE(TextProgressBar::bar(3, 0), QStringLiteral("[--------------------]"));
    QCOMPARE(TextProgressBar::bar(3, -2), QStringLiteral("[--------------------]"));
}

QTEST_MAIN(TestUnattended)
#include "tst_vellora_unattended.moc"
