// The Qt screens: the order in which the forms are unloaded, a run whose
// pages were never given, and the screens a Vellora object makes for itself.

#include "CollectionsFolder.h"
#include "RecordingPrompt.h"
#include "ScriptedScreens.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "core/DefaultScreens.h"
#include "core/Vellora.h"
#include "core/VelloraSeams.h"
#include "wizard/MessageBoxPrompt.h"
#include "wizard/QtScreens.h"
#include "wizard/dialogWorking.h"
#include "wizard/frmAbout.h"
#include "wizard/frmCmpdDoc.h"

#include <QProgressBar>
#include <QtTest>

#include <stdexcept>

namespace {

// The forms in the order they were unloaded; unloading the one named
// `failing` throws after it was recorded.
struct UnloadLog
{
    // Names are appended in call order, and the destroyed-signal handlers in the test append here
    // too, so one list holds the whole unload sequence.
    QStringList unloaded;
    // The form name that each unload call is compared against; the test sets it from the data row.
    QString failing;

    void unload(const QString &form)
    {
        // The name is recorded before the throw, so the expected list still shows that the failing
        // form was reached.
        unloaded << form;
        if (form == failing)
            throw std::runtime_error("cannot unload");
    }
};

// A welcome page that shows nothing and reports a cancel; only its unload matters here, which logs
// the form as frmWiz1.
class Welcome : public WelcomeScreen
{
public:
    explicit Welcome(UnloadLog &log) : m_log(log) {}
    void show(qint16) override {}
    QString szURL() const override { return {}; }
    bool bCancel() const override { return true; }
    void unload() override { m_log.unload(QStringLiteral("frmWiz1")); }

private:
    // Held by reference, so the UnloadLog must outlive the page; the test declares the log first
    // for that reason.
    UnloadLog &m_log;
};

// The summary page counterpart; its unload logs frmWizFinal.
class Summary : public SummaryScreen
{
public:
    explicit Summary(UnloadLog &log) : m_log(log) {}
    void setup(const QString &, CollectionArray &, qint32) override {}
    bool bCancel() const override { return true; }
    bool titleChecked() const override { return true; }
    bool metadataChecked() const override { return true; }
    void unload() override { m_log.unload(QStringLiteral("frmWizFinal")); }

private:
    UnloadLog &m_log;
};

// The chooser counterpart; its unload logs frmWiz2.
class Chooser : public ChooserScreen
{
public:
    explicit Chooser(UnloadLog &log) : m_log(log) {}
    void SetupEx(CollectionArray &, qint32) override {}
    bool bCancel() const override { return true; }
    void unload() override { m_log.unload(QStringLiteral("frmWiz2")); }

private:
    UnloadLog &m_log;
};

// The pages behind the Qt screens that the object below makes for itself.
ScriptedScreens *g_pages = nullptr;

// This is the maker handed to DefaultScreens::setMaker. It dereferences g_pages, so g_pages must
// point at live ScriptedScreens whenever a Vellora is built with this maker. The QtScreens keeps
// pointers into those pages, so the pages must also outlive the screens.
std::shared_ptr<Screens> makeScriptedQtScreens()
{
    return std::make_shared<QtScreens>(&g_pages->welcome(), &g_pages->summary(), &g_pages->chooser());
}

} // namespace

class TestQtScreens : public QObject
{
    Q_OBJECT

private slots:
    // Drops the three singleton forms after each test, so no test starts with a form left loaded
    // by the one before.
    void cleanup();

    void unloadFormsGoesOnPastAFailingForm_data();
    void unloadFormsGoesOnPastAFailingForm();
    void runWithoutPagesEndsQuietly();
    void qtScreensBringTheMessageBoxes();
    void ownScreensOutliveAnObjectDeletedDuringItsLoad();
};

void TestQtScreens::cleanup()
{
    frmAbout::unloadInstance();
    frmCmpdDoc::unloadInstance();
    dialogWorking::unloadInstance();
}

// One row with no failing form, and one row for each wizard form whose unload throws.
void TestQtScreens::unloadFormsGoesOnPastAFailingForm_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("none fails") << QString();
    QTest::newRow("welcome page fails") << QStringLiteral("frmWiz1");
    QTest::newRow("chooser fails") << QStringLiteral("frmWiz2");
    QTest::newRow("summary page fails") << QStringLiteral("frmWizFinal");
}

// Every row expects the same six names in the same order, so an exception from one page's unload
// must not stop the remaining pages or the singleton forms from being unloaded.
void TestQtScreens::unloadFormsGoesOnPastAFailingForm()
{
    QFETCH(QString, failing);
    UnloadLog log;
    log.failing = failing;
    Welcome welcome(log);
    Summary summary(log);
    Chooser chooser(log);
    QtScreens screens(&welcome, &summary, &chooser);
    // The singleton forms have no unload hook of their own, so their destroyed signals append
    // their names to the log. Calling instance() here is also what loads each form.
    connect(&frmAbout::instance(), &QObject::destroyed, this, [&log] { log.unloaded << QStringLiteral("frmAbout"); });
    connect(&frmCmpdDoc::instance(), &QObject::destroyed, this, [&log] { log.unloaded << QStringLiteral("frmCmpdDoc"); });
    // This shows the progress dialog, so unloadForms has a visible dialog to tear down, as it
    // would mid-run.
    dialogWorking::instance().setupProgress(QStringLiteral("Loading 1 from My Favorites.  "), 1);
    connect(&dialogWorking::instance(), &QObject::destroyed, this,
            [&log] { log.unloaded << QStringLiteral("dialogWorking"); });

    // The expected order is the welcome page, the chooser, the summary page, then frmAbout,
    // frmCmpdDoc and dialogWorking.
    screens.unloadForms();

    QCOMPARE(log.unloaded, QStringList({QStringLiteral("frmWiz1"), QStringLiteral("frmWiz2"), QStringLiteral("frmWizFinal"),
                                        QStringLiteral("frmAbout"), QStringLiteral("frmCmpdDoc"),
                                        QStringLiteral("dialogWorking")}));
    QVERIFY(!frmAbout::isLoaded());
    QVERIFY(!frmCmpdDoc::isLoaded());
    QVERIFY(!dialogWorking::isLoaded());
}

// A default-built QtScreens has no welcome, summary or chooser page. The run must return false
// without any prompt message, without any items, and without leaving the progress dialog loaded.
void TestQtScreens::runWithoutPagesEndsQuietly()
{
    RecordingPrompt prompt;
    // Any message the run tries to show is captured by the recording prompt, so the message count
    // below can be checked.
    ScopedPrompt installed(prompt);
    QtScreens screens; // the progress dialog only
    Vellora vellora;
    VelloraSeams::attachScreens(vellora, screens);

    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(prompt.messages().size(), 0);
    QCOMPARE(vellora.returnNumItems(), 0);
    QVERIFY(!dialogWorking::isLoaded());
}

// makeQtScreens installs a MessageBoxPrompt as the default prompt, but a prompt installed in a
// scope still takes precedence over the default.
void TestQtScreens::qtScreensBringTheMessageBoxes()
{
    // The default is cleared first, so the check on the next line proves that makeQtScreens is
    // what installs the message boxes.
    Prompt::setDefault(nullptr);
    QVERIFY(!dynamic_cast<MessageBoxPrompt *>(&Prompt::current()));
    const std::shared_ptr<Screens> screens = makeQtScreens();
    QVERIFY(dynamic_cast<MessageBoxPrompt *>(&Prompt::current()));
    RecordingPrompt prompt;
    {
        ScopedPrompt installed(prompt); // an installed prompt still comes first
        QCOMPARE(&Prompt::current(), static_cast<Prompt *>(&prompt));
    }
    // The default is cleared again, so later tests do not inherit the message-box prompt.
    Prompt::setDefault(nullptr);
}

// The object owns the Qt screens it made; its run still needs them after a
// handler deleted the object in the middle of the load.
void TestQtScreens::ownScreensOutliveAnObjectDeletedDuringItsLoad()
{
    const SequentialFetching sequential; // the requests after the deletion are counted
    CollectionsFolder folder;
    QStringList lines;
    // Four favourites put lNum at 4 during the load phase, which is how the handler below tells
    // that phase from the fetch phase.
    for (int record = 1; record <= 4; ++record)
        lines << CollectionsFolder::line(QStringLiteral("a"), record);
    folder.setFavorites(lines);
    ServerThread server(folder.root());
    ScriptedScreens pages;
    pages.url = server.baseUrl();
    // This must be set before the Vellora is built, because makeScriptedQtScreens reads it.
    g_pages = &pages;
    RecordingPrompt prompt;
    ScopedPrompt installed(prompt);

    // The maker is installed only around this one construction; clearing it right after means no
    // other Vellora gets the scripted screens.
    DefaultScreens::setMaker(&makeScriptedQtScreens);
    auto *vellora = new Vellora;
    DefaultScreens::setMaker(nullptr);
    bool dialogUpWhenDeleted = false;
    // While the second favourite is awaited.
    dialogWorking &dialog = dialogWorking::instance();
    // In the fetch phase lNum is 1, so value 1 also occurs there. Requiring lNum == 4 picks out
    // the first favourite of the four-item load, which leaves the second still awaited.
    connect(dialog.progressLoad, &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (value == 1 && dialog.lNum == 4) {
            // A zero-delay timer moves the deletion out of the progress bar's signal handler and
            // into the event loop that is running while the next favourite is fetched.
            QTimer::singleShot(0, [&] {
                // The state is captured at the moment of deletion: the dialog must still be loaded
                // and on screen then.
                dialogUpWhenDeleted = dialogWorking::isLoaded() && dialogWorking::instance().isVisible();
                delete vellora;
            });
        }
    });

    // The run continues after the object is deleted under it, and it must report false.
    QCOMPARE(vellora->startWizard(11), false);

    QVERIFY(dialogUpWhenDeleted);
    QVERIFY(!dialogWorking::isLoaded()); // unloaded by the screens the object had made
    QCOMPARE(prompt.messages().size(), 0);
    // No request for the third favourite was sent, so the run stopped after the deletion rather
    // than finishing the load.
    QVERIFY(!server.server().requestLog().join(u' ').contains(QStringLiteral("QELPPTR=3")));
    // g_pages is cleared so that nothing can reach the pages after this function's locals are
    // gone.
    g_pages = nullptr;
}

QTEST_MAIN(TestQtScreens)
#include "tst_QtScreens.moc"
