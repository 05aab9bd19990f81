// The progress dialog: its texts, its Cancel, and how the loader sees it
// while the network is slow.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "Fault.h"
#include "SampleServer.h"

#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "RecordingPrompt.h"
#include "wizard/QtScreens.h"
#include "wizard/dialogWorking.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {
// This is the fetch-phase message. setupProgress appends the connecting note to it, and addOne
// appends "1 of 1 loaded." directly after the trailing dots.
const QString kFetch = QStringLiteral("Getting information from My Favorites. . .");
}

class TestDialogWorking : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void designTimeState();
    void phaseTexts();
    void takesTheInputOfTheProcessWhileUp();
    void cancelOfTheFetchPhaseIsForgotten();
    void closeBoxAsksToStopAndKeepsTheDialog();
    void unloadedDialogIsCreatedAnew();
    void cancelClickedWhileTheThirdFavoriteLoads();
    void cancelClickedWhileTheListIsFetchedEndsTheRun();
};

// Destroys the dialog after each test, so every test starts with a newly constructed instance.
void TestDialogWorking::cleanup()
{
    dialogWorking::unloadInstance();
}

// instance() creates the dialog hidden with bCancel false; showing it is left to setupProgress.
void TestDialogWorking::designTimeState()
{
    dialogWorking &dialog = dialogWorking::instance();
    QCOMPARE(dialog.objectName(), QStringLiteral("dialogWorking"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading My Favorites"));
    QCOMPARE(dialog.lblInstructions->text(), QStringLiteral("Please wait while we load your \"My Favorites\"."));
    QCOMPARE(dialog.cmdCancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel")), dialog.cmdCancel);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblInstructions")), dialog.lblInstructions);
    QCOMPARE(dialog.findChild<QProgressBar *>(QStringLiteral("progressLoad")), dialog.progressLoad);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.bCancel, false);
}

// setupProgress shows the dialog, resets the bar to 0..count and writes the message plus "
// Attempting to connect to server." Each addOne then writes the message plus "k of n loaded.", so
// any gap comes only from the message's own trailing spaces.
void TestDialogWorking::phaseTexts()
{
    dialogWorking &dialog = dialogWorking::instance();

    dialog.setupProgress(kFetch, 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.lblInstructions->text(),
             QStringLiteral("Getting information from My Favorites. . . Attempting to connect to server."));
    QCOMPARE(dialog.progressLoad->minimum(), 0);
    QCOMPARE(dialog.progressLoad->maximum(), 1);
    QCOMPARE(dialog.progressLoad->value(), 0);
    dialog.addOne();
    QCOMPARE(dialog.lblInstructions->text(), QStringLiteral("Getting information from My Favorites. . .1 of 1 loaded."));
    QCOMPARE(dialog.progressLoad->value(), 1);

    dialog.setupProgress(QStringLiteral("Loading 15 from My Favorites.  "), 15);
    QCOMPARE(dialog.lblInstructions->text(),
             QStringLiteral("Loading 15 from My Favorites.   Attempting to connect to server."));
    QCOMPARE(dialog.progressLoad->maximum(), 15);
    QCOMPARE(dialog.progressLoad->value(), 0);
    // Seven steps out of 15 give the label "…  7 of 15 loaded." and a bar value of 7, while szMsg
    // and lNum keep what setupProgress stored.
    for (int k = 0; k < 7; ++k)
        dialog.addOne();
    QCOMPARE(dialog.lblInstructions->text(), QStringLiteral("Loading 15 from My Favorites.  7 of 15 loaded."));
    QCOMPARE(dialog.progressLoad->value(), 7);
    QCOMPARE(dialog.szMsg, QStringLiteral("Loading 15 from My Favorites.  "));
    QCOMPARE(dialog.lNum, 15);
}

// The loader goes on after setupProgress, but while the dialog is up the
// host's own windows take no input: nothing can start a second load.
void TestDialogWorking::takesTheInputOfTheProcessWhileUp()
{
    // The host button lives in its own top-level window, so the only thing that can block its
    // click is the dialog's modality.
    QPushButton hostButton(QStringLiteral("Import"));
    hostButton.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hostButton));
    int clicks = 0;
    connect(&hostButton, &QPushButton::clicked, &hostButton, [&clicks] { ++clicks; });
    // Through the window system, as a user's click arrives (and as modality filters it).
    const auto clickHostButton = [&hostButton] {
        QTest::mouseClick(hostButton.windowHandle(), Qt::LeftButton, {}, hostButton.rect().center());
    };

    dialogWorking &dialog = dialogWorking::instance();
    dialog.setupProgress(kFetch, 1); // returns at once: the loader is not blocked
    // The dialog becomes the active modal widget while setupProgress has already returned to the
    // caller.
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    clickHostButton();
    // The click on the host window is filtered out by the modal dialog, so the counter stays at 0.
    QCOMPARE(clicks, 0);
    QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    QCOMPARE(dialog.bCancel, true);

    // Unloading the dialog ends the modality, so the same click now reaches the host button.
    dialogWorking::unloadInstance();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    clickHostButton();
    QCOMPARE(clicks, 1);
}

// Cancel in the fetch phase only raises bCancel. The next setupProgress lowers it again, so the
// load phase does not start out cancelled.
void TestDialogWorking::cancelOfTheFetchPhaseIsForgotten()
{
    dialogWorking &dialog = dialogWorking::instance();
    dialog.setupProgress(kFetch, 1);
    QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    QCOMPARE(dialog.bCancel, true);
    QVERIFY(dialog.isVisible()); // Cancel only raises the flag

    dialog.setupProgress(QStringLiteral("Loading 3 from My Favorites.  "), 3);
    QCOMPARE(dialog.bCancel, false);
}

// Closing through the window is turned into a stop request: bCancel is raised and the dialog stays
// visible.
void TestDialogWorking::closeBoxAsksToStopAndKeepsTheDialog()
{
    dialogWorking &dialog = dialogWorking::instance();
    dialog.setupProgress(kFetch, 1);
    dialog.close();
    QCOMPARE(dialog.bCancel, true);
    QVERIFY(dialog.isVisible());
}

// After unloadInstance, instance() builds a new dialog. Nothing from the previous one, neither the
// raised flag, the visibility nor the label, carries over.
void TestDialogWorking::unloadedDialogIsCreatedAnew()
{
    dialogWorking::instance().setupProgress(kFetch, 1);
    dialogWorking::instance().bCancel = true;
    dialogWorking::unloadInstance();
    QVERIFY(!dialogWorking::isLoaded());

    dialogWorking &again = dialogWorking::instance();
    QCOMPARE(again.bCancel, false);
    QVERIFY(!again.isVisible());
    QCOMPARE(again.lblInstructions->text(), QStringLiteral("Please wait while we load your \"My Favorites\"."));
}

void TestDialogWorking::cancelClickedWhileTheThirdFavoriteLoads()
{
    // Five favourites are loaded. Because the third one's description is held, the labels show two
    // completed loads when the click lands.
    const SequentialFetching sequential; // the third favourite's request arrives when it is waited for
    CollectionsFolder folder;
    QStringList lines;
    for (int record = 1; record <= 5; ++record)
        lines << CollectionsFolder::line(QStringLiteral("a"), record);
    folder.setFavorites(lines);
    ServerThread server(folder.root());
    // The third favourite's description never comes: the click lands while it is awaited.
    const QString third = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/a&QELPSHOWHIDE=yes&QELPPTR=3");
    server.server().setFault(third, Fault::hold());

    ScriptedScreens pages;
    pages.url = server.baseUrl();
    QtScreens screens(&pages.welcome(), &pages.summary(), &pages.chooser());
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    dialogWorking &dialog = dialogWorking::instance();
    QString labelWhileWaiting;
    bool visibleWhileWaiting = false;
    // requestHeld fires when the server parks the third favourite's request. The handler records
    // what the dialog shows at that moment, then clicks Cancel on it.
    connect(&server.server(), &SampleServer::requestHeld, &dialog, [&] {
        visibleWhileWaiting = dialog.isVisible();
        labelWhileWaiting = dialog.lblInstructions->text();
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });

    QVERIFY(!vellora.startWizard(11));

    QVERIFY(visibleWhileWaiting);
    // This is the load-phase label after two addOne calls out of five.
    QCOMPARE(labelWhileWaiting, QStringLiteral("Loading 5 from My Favorites.  2 of 5 loaded."));
    QCOMPARE(prompt.messages().size(), 0);
    // The request under way is abandoned at once and not tried again; the
    // favourite it belonged to is not kept half loaded.
    QCOMPARE(vellora.returnNumItems(), 2);
    QVERIFY(!dialogWorking::isLoaded());
    const QStringList log = server.server().requestLog();
    // The held request is the last one logged and appears only once, so after the cancel there was
    // neither a retry nor a request for a fourth favourite.
    QCOMPARE(log.constLast(), third);
    QCOMPARE(log.count(third), 1);
}

// This time the favourites list request itself is held, so Cancel lands during the fetch phase and
// ends the whole run.
void TestDialogWorking::cancelClickedWhileTheListIsFetchedEndsTheRun()
{
    CollectionsFolder folder;
    folder.setFavorites({CollectionsFolder::line(QStringLiteral("b"), 1), CollectionsFolder::line(QStringLiteral("b"), 2)});
    ServerThread server(folder.root());
    server.server().setFault(QStringLiteral("/cgi-bin/getfavorites.exe"), Fault::hold());
    ScriptedScreens pages;
    pages.url = server.baseUrl();
    QtScreens screens(&pages.welcome(), &pages.summary(), &pages.chooser());
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    bool clicked = false;
    // A local receiver ties the connection's lifetime to this test function.
    QObject context;
    connect(&server.server(), &SampleServer::requestHeld, &context, [&] {
        // isLoaded is checked first because calling instance() alone would create a dialog that
        // the run never showed.
        clicked = dialogWorking::isLoaded() && dialogWorking::instance().isVisible();
        if (clicked)
            QTest::mouseClick(dialogWorking::instance().cmdCancel, Qt::LeftButton);
    });

    QVERIFY(!vellora.startWizard(11));

    QVERIFY(clicked);
    QCOMPARE(prompt.messages().size(), 0);
    QCOMPARE(vellora.returnNumItems(), 0);
    QVERIFY(!dialogWorking::isLoaded());
    // The held list request is the only request ever made, so no favourite was fetched after the
    // cancel.
    QCOMPARE(server.server().requestLog(), QStringList{QStringLiteral("/cgi-bin/getfavorites.exe")});
}

QTEST_MAIN(TestDialogWorking)
#include "tst_dialogWorking.moc"
