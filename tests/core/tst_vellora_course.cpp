// The wizard course of Vellora with scripted pages against the sample server.

#include "CollectionsFolder.h"
#include "ScriptedScreens.h"
#include "ServerThread.h"

#include "collection/ContentCollection.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "item/Item.h"
#include "platform/NumberedError.h"
#include "RecordingPrompt.h"

#include <QtTest>

#include <optional>

namespace {
// The exact text of the message box that a rejected host version raises; it is compared whole with
// what the prompt recorded.
const QString kVersionMessage = QStringLiteral("The Slidewright only support Powerpoint 2000, XP and 2003.");

// A message box that fails as it opens.
class FailingPrompt : public Prompt
{
public:
    // Throws as soon as any message box opens, so a failure can be forced on the code path that
    // reports an earlier failure.
    Answer show(const QString &, const QString &, Buttons, Icon) override { throw ScriptedFailure(); }
};
} // namespace

// Each test builds its own Vellora against a fresh folder and server. The five favourite lines
// alternate /a, /b, /a, /c, /b, and ScriptedScreens records every page event and can cancel or
// fail at a named page.
class TestVelloraCourse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void finishedRunGroupsByAliasInOrderOfFirstAppearance();
    void cancelOnWelcomePageShowsNothingAndUnloadsForms();
    void cancelDuringThirdOfFiveFavoritesKeepsThreeAndShowsNothing();
    void cancelOnSummaryPageEndsFalse();
    void secondRunStartsFromEmptyCollections();
    void hostVersions_data();
    void hostVersions();
    void oldEntryPointUsesChooserAndKeepsFormsAndHostVersion();
    void failuresNeverReachTheHost_data();
    void failuresNeverReachTheHost();
    void gettersBeforeAnyRunRaiseSubscriptOutOfRange();

private:
    // Version 11 is the default because startWizard accepts it (see hostVersions).
    bool run(Vellora &vellora, qint32 vers = 11) { return vellora.startWizard(vers); }

    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    std::unique_ptr<ScriptedScreens> m_screens;
    RecordingPrompt m_prompt;
    // Keeps m_prompt installed from init to cleanup, so every message box a test raises is
    // recorded; cleanup removes it first.
    std::unique_ptr<ScopedPrompt> m_installed;
};

void TestVelloraCourse::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    // The interleaved order lets the finished run show grouping by collection, while cancelling at
    // the third line stops before any /c favourite.
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("b"), 1),
                            CollectionsFolder::line(QStringLiteral("a"), 2), CollectionsFolder::line(QStringLiteral("c"), 1),
                            CollectionsFolder::line(QStringLiteral("b"), 2)});
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_screens = std::make_unique<ScriptedScreens>();
    m_screens->url = m_server->baseUrl();
    m_prompt.clear();
    m_installed = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestVelloraCourse::cleanup()
{
    m_installed.reset();
    m_server.reset();
    m_folder.reset();
}

void TestVelloraCourse::finishedRunGroupsByAliasInOrderOfFirstAppearance()
{
    m_screens->title = false;
    m_screens->metadata = true;
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    QVERIFY(run(vellora));

    QCOMPARE(m_prompt.messages().size(), 0);
    // Three collections hold five items, and both counters agree because the load completed.
    QCOMPARE(vellora.lNumCollections, 3);
    QCOMPARE(vellora.iItemCount, 5);
    QCOMPARE(vellora.returnNumItems(), 5);
    QCOMPARE(vellora.bDisplayTitle, false);
    QCOMPARE(vellora.bDisplayMetadata, true);
    // The welcome page receives the host version of the call that showed it, here the 11 of run.
    QCOMPARE(m_screens->welcomeHostVersions, QList<qint16>{11});
    // Collections in order of first appearance, items in line order inside each.
    const QStringList titles{QStringLiteral("T a1"), QStringLiteral("T a2"), QStringLiteral("T b1"),
                             QStringLiteral("T b2"), QStringLiteral("T c1")};
    const QStringList collections{QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                  QStringLiteral("Beta"), QStringLiteral("Gamma")};
    for (qint32 i = 1; i <= 5; ++i) {
        QCOMPARE(vellora.getTitle(i), titles.at(i - 1));
        QCOMPARE(vellora.getItem(i)->szCollection, collections.at(i - 1));
        QCOMPARE(vellora.getMediaType(i), QStringLiteral("JPG"));
    }
    // After grouping, item 3 is b1 even though b1 was the second favourite line; the file holds
    // the bytes the server sent for it.
    const QString object = vellora.getObject(3);
    QFile file(object);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("image of b1"));

    // The two spaces at the end belong to the expected progress text.
    const QString loading = QStringLiteral("Loading 5 from My Favorites.  ");
    // Expected sequence: a one-step progress for reading My Favorites, a five-step progress with
    // one addOne per favourite, then the summary of 5 items in 3 collections, then the forms are
    // unloaded.
    const QStringList expected{
        QStringLiteral("welcome"),
        QStringLiteral("setupProgress:Getting information from My Favorites. . .:1"),
        QStringLiteral("addOne:1"),
        QStringLiteral("setupProgress:") + loading + QStringLiteral(":5"),
        QStringLiteral("addOne:1"), QStringLiteral("addOne:2"), QStringLiteral("addOne:3"),
        QStringLiteral("addOne:4"), QStringLiteral("addOne:5"),
        QStringLiteral("unloadProgress"),
        QStringLiteral("summary:Adding 5 from 3 collections.:3"),
        QStringLiteral("unloadForms"),
    };
    QCOMPARE(m_screens->events, expected);
}

void TestVelloraCourse::cancelOnWelcomePageShowsNothingAndUnloadsForms()
{
    m_screens->cancelWelcome = true;
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    QVERIFY(!run(vellora));

    QCOMPARE(m_prompt.messages().size(), 0);
    QCOMPARE(m_screens->events, QStringList({QStringLiteral("welcome"), QStringLiteral("unloadForms")}));
    // Cancelling on the welcome page happens before any request, so the server log stays empty.
    QCOMPARE(m_server->server().requestLog().size(), 0);
    QCOMPARE(vellora.returnNumItems(), 0);
}

void TestVelloraCourse::cancelDuringThirdOfFiveFavoritesKeepsThreeAndShowsNothing()
{
    // Cancels while the third favourite line (a2) loads; a1, b1 and a2 are kept.
    m_screens->cancelDuringFavorite = 3;
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    QVERIFY(!run(vellora));

    QCOMPARE(m_prompt.messages().size(), 0);
    // Three favourites in two collections; the count of the host is not
    // updated by a load that did not complete.
    QCOMPARE(vellora.lNumCollections, 2);
    QCOMPARE(vellora.iItemCount, 0);
    // Grouping puts /a's two items first, so number 2 is a2 and number 3 is b1.
    QCOMPARE(vellora.returnNumItems(), 3);
    QCOMPARE(vellora.getTitle(2), QStringLiteral("T a2"));
    QCOMPARE(vellora.getTitle(3), QStringLiteral("T b1"));
    QVERIFY(!m_screens->events.contains(QStringLiteral("addOne:4")));
    QVERIFY(m_screens->events.contains(QStringLiteral("addOne:3")));
    QCOMPARE(m_screens->events.mid(m_screens->events.size() - 2),
             QStringList({QStringLiteral("unloadProgress"), QStringLiteral("unloadForms")}));
    // No request names /c/, so loading stopped before the fourth line, c1.
    for (const QString &target : m_server->server().requestLog())
        QVERIFY2(!target.contains(QStringLiteral("/c/")), qPrintable(target));
}

void TestVelloraCourse::cancelOnSummaryPageEndsFalse()
{
    m_screens->cancelSummary = true;
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    QVERIFY(!run(vellora));

    QCOMPARE(m_prompt.messages().size(), 0);
    QCOMPARE(m_screens->events.last(), QStringLiteral("unloadForms"));
    QVERIFY(m_screens->events.contains(QStringLiteral("summary:Adding 5 from 3 collections.:3")));
    // The load finished before the summary page was cancelled, so iItemCount is already 5 although
    // the run returns false.
    QCOMPARE(vellora.iItemCount, 5);
}

void TestVelloraCourse::secondRunStartsFromEmptyCollections()
{
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    QVERIFY(run(vellora));
    QCOMPARE(vellora.returnNumItems(), 5);

    m_screens->cancelWelcome = true;
    // Cancelling this second run on the welcome page still clears the five items of the first run.
    QVERIFY(!run(vellora));

    QCOMPARE(vellora.returnNumItems(), 0);
    QCOMPARE(vellora.lNumCollections, 0);
    QCOMPARE(vellora.iItemCount, 5); // changes only when a load completes
    // Collection 0 is an empty entry now: every item getter fails on it.
    for (const std::function<void()> &getter :
         {std::function<void()>([&] { vellora.getItem(1); }), std::function<void()>([&] { vellora.getTitle(1); })}) {
        try {
            getter();
            QFAIL("a getter without collections must raise");
        } catch (const NumberedError &e) {
            // After a run has emptied the collections the getters raise 91, whereas before any run
            // they raise SubscriptOutOfRange (see gettersBeforeAnyRunRaiseSubscriptOutOfRange).
            QCOMPARE(e.number(), 91);
            QCOMPARE(e.description(), QStringLiteral("Object variable or With block variable not set"));
        }
    }
}

void TestVelloraCourse::hostVersions_data()
{
    QTest::addColumn<bool>("oldEntryPoint");
    QTest::addColumn<qint32>("vers");
    QTest::addColumn<bool>("accepted");
    // Both entry points accept 9 and 10, only startWizard accepts 11, and neither accepts 8 or 12.
    for (bool old : {false, true}) {
        const char *name = old ? "startWizard_old" : "startWizard";
        QTest::addRow("%s 8", name) << old << 8 << false;
        QTest::addRow("%s 9", name) << old << 9 << true;
        QTest::addRow("%s 10", name) << old << 10 << true;
        QTest::addRow("%s 11", name) << old << 11 << !old;
        QTest::addRow("%s 12", name) << old << 12 << false;
    }
}

void TestVelloraCourse::hostVersions()
{
    QFETCH(bool, oldEntryPoint);
    QFETCH(qint32, vers);
    QFETCH(bool, accepted);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    const bool result = oldEntryPoint ? vellora.startWizard_old(vers) : vellora.startWizard(vers);

    QCOMPARE(result, accepted);
    if (accepted) {
        QCOMPARE(m_prompt.messages().size(), 0);
        QCOMPARE(vellora.returnNumItems(), 5);
    } else {
        // A rejected version shows one message box, titled Error, with an Ok button and an
        // exclamation icon.
        QCOMPARE(m_prompt.messages(),
                 QList<RecordingPrompt::Message>({{kVersionMessage, QStringLiteral("Error"), Prompt::Buttons::Ok,
                                                   Prompt::Icon::Exclamation}}));
        // The version check comes before any page, so a rejection records no screen event at all.
        QCOMPARE(m_screens->events, QStringList()); // no form shown, nothing unloaded
    }
}

void TestVelloraCourse::oldEntryPointUsesChooserAndKeepsFormsAndHostVersion()
{
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    // Set before the run to show that startWizard_old leaves the display flag as it found it.
    vellora.bDisplayTitle = false;

    QVERIFY(vellora.startWizard_old(9));

    QCOMPARE(vellora.bDisplayTitle, false);
    // The old entry point ends on the chooser page, given 3 collections, and leaves the forms
    // loaded.
    QCOMPARE(m_screens->events.last(), QStringLiteral("chooser:3"));
    QVERIFY(!m_screens->events.contains(QStringLiteral("unloadForms")));

    // The welcome page keeps the version of the object's last startWizard,
    // none before the first.
    QVERIFY(run(vellora, 11));
    m_screens->events.clear();
    // Cancelling the chooser makes startWizard_old return false, and the forms are still not
    // unloaded.
    m_screens->cancelChooser = true;
    QVERIFY(!vellora.startWizard_old(10));
    QVERIFY(!m_screens->events.contains(QStringLiteral("unloadForms")));
    // 0 comes from the first startWizard_old, before any startWizard. 11 comes from run, and 11
    // again from the later startWizard_old(10).
    QCOMPARE(m_screens->welcomeHostVersions, (QList<qint16>{0, 11, 11}));
}

void TestVelloraCourse::failuresNeverReachTheHost_data()
{
    QTest::addColumn<bool>("oldEntryPoint");
    QTest::addColumn<qint32>("vers");
    QTest::addColumn<QString>("failIn");
    QTest::addColumn<bool>("failingMessageBox");
    QTest::addColumn<bool>("formsUnloaded");
    QTest::newRow("startWizard, welcome page") << false << 11 << "welcome" << false << true;
    QTest::newRow("startWizard, progress display, then its message box") << false << 11 << "progress" << true << true;
    QTest::newRow("startWizard, summary page") << false << 11 << "summary" << false << true;
    // An empty failIn with a failing message box leaves the version box as the only failure: 8 for
    // startWizard, 11 for startWizard_old.
    QTest::newRow("startWizard, version message box") << false << 8 << "" << true << false;
    // formsUnloaded says whether the forms are still unloaded after the failure: startWizard
    // unloads them after a failure on its pages, while startWizard_old and a version rejection
    // never do.
    QTest::newRow("startWizard_old, chooser") << true << 10 << "chooser" << false << false;
    QTest::newRow("startWizard_old, progress display, then its message box") << true << 10 << "progress" << true << false;
    QTest::newRow("startWizard_old, version message box") << true << 11 << "" << true << false;
}

void TestVelloraCourse::failuresNeverReachTheHost()
{
    QFETCH(bool, oldEntryPoint);
    QFETCH(qint32, vers);
    QFETCH(QString, failIn);
    QFETCH(bool, failingMessageBox);
    QFETCH(bool, formsUnloaded);
    m_screens->failIn = failIn;
    FailingPrompt failing;
    // The failing prompt replaces m_prompt only for rows that fail in a message box; the other
    // rows keep the recording prompt from init.
    std::optional<ScopedPrompt> installed;
    if (failingMessageBox)
        installed.emplace(failing);
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);

    bool result = true;
    try {
        result = oldEntryPoint ? vellora.startWizard_old(vers) : vellora.startWizard(vers);
    } catch (...) {
        QFAIL("an entry point let a failure through");
    }

    QVERIFY(!result);
    QCOMPARE(m_screens->events.contains(QStringLiteral("unloadForms")), formsUnloaded);
}

void TestVelloraCourse::gettersBeforeAnyRunRaiseSubscriptOutOfRange()
{
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, *m_screens);
    // Before any run no collection exists at all, so even the collection-level getters raise here.
    QCOMPARE(vellora.returnNumItems(), 0);
    const std::function<void()> getters[] = {
        [&] { vellora.getItem(1); },
        [&] { vellora.getObject(1); },
        [&] { vellora.getTitle(1); },
        [&] { vellora.getMediaType(1); },
        [&] { vellora.getMetadata(1, 0); },
        [&] { vellora.numMetadataFields(1); },
        [&] { vellora.getMetadataFieldName(1, 0); },
    };
    for (const auto &getter : getters) {
        try {
            getter();
            QFAIL("a getter before any run must raise");
        } catch (const NumberedError &e) {
            QCOMPARE(e.number(), ErrorNumber::SubscriptOutOfRange);
            QCOMPARE(e.description(), QStringLiteral("Subscript out of range"));
        }
    }
}

QTEST_MAIN(TestVelloraCourse)
#include "tst_vellora_course.moc"
