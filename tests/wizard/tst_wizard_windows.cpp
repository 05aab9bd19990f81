// The whole wizard in its real windows (offscreen): the welcome page, the
// progress dialog, the summary page, the item chooser behind its Advanced
// button and the page chooser behind the chooser's Expand button, driven by clicks as a user drives them, against the sample server.

#include "CollectionsFolder.h"
#include "PngPicture.h"
#include "RecordingPrompt.h"
#include "ServerThread.h"

#include "core/DefaultScreens.h"
#include "core/Vellora.h"
#include "item/Item.h"
#include "platform/SettingsStore.h"
#include "wizard/QtScreens.h"
#include "wizard/dialogWorking.h"
#include "wizard/ItemListView.h"
#include "wizard/frmCmpdDoc.h"
#include "wizard/frmWiz1.h"
#include "wizard/frmWiz2.h"
#include "wizard/frmWizFinal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Answers each modal page as it comes up. The progress dialog, modal while
// it is up, is left alone.
class PageDriver
{
public:
    std::function<void(frmWiz1 &)> onWelcome;
    std::function<void(frmWizFinal &)> onSummary;
    std::function<void(frmWiz2 &)> onChooser;
    std::function<void(frmCmpdDoc &)> onPages;
    QStringList pagesSeen;

    PageDriver()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { step(); });
        m_timer.start();
    }

private:
    void step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_lastAnswered)
            return;
        if (auto *welcome = qobject_cast<frmWiz1 *>(modal)) {
            m_lastAnswered = modal;
            pagesSeen << QStringLiteral("frmWiz1");
            onWelcome(*welcome);
        } else if (auto *summary = qobject_cast<frmWizFinal *>(modal)) {
            m_lastAnswered = modal;
            pagesSeen << QStringLiteral("frmWizFinal");
            onSummary(*summary);
        } else if (auto *chooser = qobject_cast<frmWiz2 *>(modal)) {
            pagesSeen << QStringLiteral("frmWiz2");
            onChooser(*chooser);
            m_lastAnswered = nullptr; // the summary page under it is answered again
        } else if (auto *pages = qobject_cast<frmCmpdDoc *>(modal)) {
            m_lastAnswered = modal;
            pagesSeen << QStringLiteral("frmCmpdDoc");
            onPages(*pages);
        } else if (qobject_cast<dialogWorking *>(modal)) {
            m_lastAnswered = nullptr; // the next page is new even if it is the same form
        }
    }

    QTimer m_timer;
    QWidget *m_lastAnswered = nullptr;
};

// The welcome page answered as a user does: the address typed, then Next.
std::function<void(frmWiz1 &)> typeAddressAndGoOn(const QString &address)
{
    return [address](frmWiz1 &welcome) {
        welcome.cbURL->setEditText(address);
        QTest::mouseClick(welcome.cmdNext, Qt::LeftButton);
    };
}

// The summary page: Advanced the first time it shows, Finish the next time;
// `shown` collects its text each time.
std::function<void(frmWizFinal &)> advancedThenFinish(QStringList &shown)
{
    return [&shown](frmWizFinal &summary) {
        shown << summary.returnSummary();
        // Advanced blocks while the chooser is up: clicked from a timer of
        // its own, so that the driver answers the chooser meanwhile.
        if (shown.size() == 1)
            QTimer::singleShot(0, summary.cmdAdvanced, [&summary] { QTest::mouseClick(summary.cmdAdvanced, Qt::LeftButton); });
        else
            QTest::mouseClick(summary.cmdFinish, Qt::LeftButton);
    };
}

} // namespace

class TestWizardWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickedThroughFromWelcomeToFinish();
    void itemUntickedInTheChooser();
    void cancelOnEachPage_data();
    void cancelOnEachPage();
    void cancelInAChooserDropsItsChoices_data();
    void cancelInAChooserDropsItsChoices();
    void compoundObjectWithoutPages();

private:
    QTemporaryDir m_settings;
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_installed;
};

void TestWizardWindows::initTestCase()
{
    QVERIFY(m_settings.isValid());
    qvRegUtils::setStoreFolder(m_settings.path());
    DefaultScreens::setMaker(&makeQtScreens); // as the library does when it is loaded
}

void TestWizardWindows::init()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), CollectionsFolder::line(QStringLiteral("c"), 2),
                            CollectionsFolder::line(QStringLiteral("a"), 3)});
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_prompt.clear();
    m_installed = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestWizardWindows::cleanup()
{
    m_installed.reset();
    m_server.reset();
    m_folder.reset();
}

void TestWizardWindows::clickedThroughFromWelcomeToFinish()
{
    const QString address = m_server->baseUrl();
    PageDriver driver;
    QString summaryShown;
    driver.onWelcome = typeAddressAndGoOn(address);
    driver.onSummary = [&](frmWizFinal &page) {
        summaryShown = page.returnSummary();
        QTest::mouseClick(page.ckMetadata, Qt::LeftButton); // off
        QTest::mouseClick(page.cmdFinish, Qt::LeftButton);
    };

    Vellora vellora; // the Qt forms, as a host gets them
    QVERIFY(vellora.startWizard(11));

    QCOMPARE(driver.pagesSeen, (QStringList{QStringLiteral("frmWiz1"), QStringLiteral("frmWizFinal")}));
    QCOMPARE(m_prompt.messages().size(), 0);
    QVERIFY(summaryShown.contains(QStringLiteral("Alpha")));
    QVERIFY(summaryShown.contains(QStringLiteral("Gamma")));
    QCOMPARE(vellora.bDisplayTitle, true);
    QCOMPARE(vellora.bDisplayMetadata, false);
    QCOMPARE(vellora.lNumCollections, 2);
    QCOMPARE(vellora.returnNumItems(), 3);
    QCOMPARE(vellora.getTitle(1), QStringLiteral("T a1"));
    QCOMPARE(vellora.getTitle(2), QStringLiteral("T a3"));
    QCOMPARE(vellora.getTitle(3), QStringLiteral("T c2"));
    // Every form is unloaded at the end; the URL is remembered for the next run.
    QVERIFY(!frmWiz1::isLoaded());
    QVERIFY(!frmWizFinal::isLoaded());
    QVERIFY(!dialogWorking::isLoaded());
    QCOMPARE(qvRegUtils::qvRegStrRead(QStringLiteral("Software\\Microsoft\\Office\\11.0\\PowerPoint\\Addins\\Vellora"),
                                      QStringLiteral("URL"))
                 .text,
             address);
}

// Advanced on the summary page opens the chooser; an item unticked there and
// confirmed with OK is no longer imported.
void TestWizardWindows::itemUntickedInTheChooser()
{
    for (const QString &thumbnail : {QStringLiteral("a/thumb/1.png"), QStringLiteral("a/thumb/3.png"), QStringLiteral("c/thumb/2.png")})
        m_folder->write(thumbnail, pngPicture(Qt::darkCyan));
    const QString address = m_server->baseUrl();
    PageDriver driver;
    QStringList summaries;
    driver.onWelcome = typeAddressAndGoOn(address);
    driver.onSummary = advancedThenFinish(summaries);
    driver.onChooser = [&](frmWiz2 &chooser) {
        QCOMPARE(chooser.cbCollection->currentText(), QStringLiteral("Alpha"));
        QAbstractItemModel *entries = chooser.lvIcons->reportView()->model();
        QCOMPARE(entries->rowCount(), 2);
        entries->setData(entries->index(0, 0), Qt::Unchecked, Qt::CheckStateRole); // T a1
        QTest::mouseClick(chooser.cmdFinish, Qt::LeftButton);
    };

    Vellora vellora;
    QVERIFY(vellora.startWizard(11));

    QCOMPARE(driver.pagesSeen,
             (QStringList{QStringLiteral("frmWiz1"), QStringLiteral("frmWizFinal"), QStringLiteral("frmWiz2"),
                          QStringLiteral("frmWizFinal")}));
    QCOMPARE(m_prompt.messages().size(), 0);
    QVERIFY(summaries[0].contains(QStringLiteral("Summary:\t3\tTotal Items")));
    QVERIFY(summaries[1].contains(QStringLiteral("Summary:\t2\tTotal Items")));
    QCOMPARE(vellora.returnNumItems(), 2);
    QCOMPARE(vellora.getTitle(1), QStringLiteral("T a3"));
    QCOMPARE(vellora.getTitle(2), QStringLiteral("T c2"));
    QVERIFY(!frmWiz2::isLoaded());
    QVERIFY(!frmWizFinal::isLoaded());
}

void TestWizardWindows::cancelOnEachPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("welcome page") << QStringLiteral("frmWiz1");
    QTest::newRow("summary page") << QStringLiteral("frmWizFinal");
}

void TestWizardWindows::cancelOnEachPage()
{
    QFETCH(QString, page);
    const QString address = m_server->baseUrl();
    PageDriver driver;
    driver.onWelcome = typeAddressAndGoOn(address);
    if (page == u"frmWiz1")
        driver.onWelcome = [](frmWiz1 &welcome) { QTest::mouseClick(welcome.cmdClose, Qt::LeftButton); };
    driver.onSummary = [&](frmWizFinal &summary) { QTest::mouseClick(summary.cmdCancel, Qt::LeftButton); };

    Vellora vellora;
    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(driver.pagesSeen.last(), page);
    QCOMPARE(m_prompt.messages().size(), 0);
    QVERIFY(!frmWiz1::isLoaded());
    QVERIFY(!frmWizFinal::isLoaded());
    QVERIFY(!dialogWorking::isLoaded());
}

// A compound object: record 5 of /a, its pages records 6 and 7.
static void writeCompoundObject(CollectionsFolder &folder, bool withPages)
{
    QByteArray document = "<compoundobject><type>Monograph</type><title>Book a5</title>";
    if (withPages) {
        for (const char *record : {"6", "7"})
            document += QByteArray("<leaf><leaftitle>Page ") + record + "</leaftitle><leafurl>/a/image/" + record
                + ".jpg</leafurl><leafdesc>/cgi-bin/desc.exe?QELPROOT=/a&amp;QELPSHOWHIDE=yes&amp;QELPPTR=" + record
                + "</leafdesc></leaf>";
    }
    folder.write(QStringLiteral("a/cpd/5.xml"), document + "</compoundobject>");
}

// Clicks the chooser's entry `entry` (its Title column) as the mouse does.
static void clickEntry(frmWiz2 &chooser, int entry)
{
    QTreeView *view = chooser.lvIcons->reportView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(entry, 1)).center());
}

void TestWizardWindows::cancelInAChooserDropsItsChoices_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("item chooser") << QStringLiteral("frmWiz2");
    QTest::newRow("page chooser") << QStringLiteral("frmCmpdDoc");
}

// Cancel leaves a chooser and drops what was changed in it; the run goes on
// to the page below, and Finish there imports what was chosen before.
void TestWizardWindows::cancelInAChooserDropsItsChoices()
{
    QFETCH(QString, page);
    writeCompoundObject(*m_folder, true);
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1),
                            QStringLiteral("/a/cpd/5.xml /a/thumb/5.png 5"), CollectionsFolder::line(QStringLiteral("c"), 2)});
    for (const QString &thumbnail : {QStringLiteral("a/thumb/1.png"), QStringLiteral("a/thumb/5.png"), QStringLiteral("c/thumb/2.png")})
        m_folder->write(thumbnail, pngPicture(Qt::darkCyan));
    const QString address = m_server->baseUrl();
    PageDriver driver;
    QStringList summaries;
    bool docMetaShown = false;
    bool expandClicked = false;
    driver.onWelcome = typeAddressAndGoOn(address);
    driver.onSummary = advancedThenFinish(summaries);
    driver.onChooser = [&](frmWiz2 &chooser) {
        QAbstractItemModel *entries = chooser.lvIcons->reportView()->model();
        QCOMPARE(entries->rowCount(), 2);
        if (page == u"frmWiz2") {
            entries->setData(entries->index(0, 0), Qt::Unchecked, Qt::CheckStateRole); // T a1
            chooser.tabChoose->setCurrentIndex(1);
            chooser.lbFields->item(1)->setCheckState(Qt::Unchecked); // Creator
            QTest::mouseClick(chooser.cmdCancel, Qt::LeftButton);
            return;
        }
        if (expandClicked)
            return;
        expandClicked = true;
        clickEntry(chooser, 1);
        QVERIFY(chooser.cmdExpand->isEnabled());
        // Expand blocks while the page chooser is up: clicked from a timer
        // of its own, so that the driver answers the page chooser meanwhile.
        QTimer::singleShot(0, &chooser, [&chooser] {
            QTest::mouseClick(chooser.cmdExpand, Qt::LeftButton);
            QTest::mouseClick(chooser.cmdFinish, Qt::LeftButton);
        });
    };
    driver.onPages = [&](frmCmpdDoc &pages) {
        QCOMPARE(pages.lbCmpd->count(), 2);
        QCOMPARE(pages.lbCmpd->item(0)->checkState(), Qt::Checked);
        pages.lbCmpd->item(0)->setCheckState(Qt::Unchecked);
        pages.lbCmpd->item(1)->setCheckState(Qt::Checked);
        docMetaShown = pages.ckDocMeta->isChecked();
        pages.ckDocMeta->setChecked(!docMetaShown);
        QTest::mouseClick(pages.cmdCancel, Qt::LeftButton);
    };

    Vellora vellora;
    QVERIFY(vellora.startWizard(11));

    QStringList expectedPages{QStringLiteral("frmWiz1"), QStringLiteral("frmWizFinal"), QStringLiteral("frmWiz2")};
    if (page == u"frmCmpdDoc")
        expectedPages << QStringLiteral("frmCmpdDoc");
    expectedPages << QStringLiteral("frmWizFinal");
    QCOMPARE(driver.pagesSeen, expectedPages);
    QCOMPARE(m_prompt.messages().size(), 0);
    QCOMPARE(summaries[1], summaries[0]);
    // Everything as it was before the chooser: three items, the compound
    // object with its first page only, both fields of Alpha.
    QCOMPARE(vellora.returnNumItems(), 3);
    QCOMPARE(vellora.getTitle(1), QStringLiteral("T a1"));
    const std::shared_ptr<Item> book = vellora.getItem(2);
    QVERIFY(book);
    QCOMPARE(book->lPages, 2);
    QCOMPARE(book->returnLeaf(0)->bDisplay, true);
    QCOMPARE(book->returnLeaf(1)->bDisplay, false);
    if (page == u"frmCmpdDoc")
        QCOMPARE(book->returnLeaf(0)->bParentMeta, docMetaShown);
    QCOMPARE(vellora.numMetadataFields(1), 2);
    QVERIFY(!frmWiz2::isLoaded());
    QVERIFY(!frmCmpdDoc::isLoaded());
}

// A compound object whose document lists no pages is kept after the load's
// message; Expand on it opens nothing, the chooser stays up and OK still works.
void TestWizardWindows::compoundObjectWithoutPages()
{
    writeCompoundObject(*m_folder, false);
    m_folder->setFavorites({CollectionsFolder::line(QStringLiteral("a"), 1), QStringLiteral("/a/cpd/5.xml /a/thumb/5.png 5")});
    for (const QString &thumbnail : {QStringLiteral("a/thumb/1.png"), QStringLiteral("a/thumb/5.png")})
        m_folder->write(thumbnail, pngPicture(Qt::darkCyan));
    const QString address = m_server->baseUrl();
    PageDriver driver;
    QStringList summaries;
    bool chooserStayedUp = false;
    driver.onWelcome = typeAddressAndGoOn(address);
    driver.onSummary = advancedThenFinish(summaries);
    driver.onChooser = [&](frmWiz2 &chooser) {
        clickEntry(chooser, 1);
        QVERIFY(chooser.cmdExpand->isEnabled());
        QTest::mouseClick(chooser.cmdExpand, Qt::LeftButton);
        chooserStayedUp = chooser.isVisible() && QApplication::activeModalWidget() == &chooser;
        QTest::mouseClick(chooser.cmdFinish, Qt::LeftButton);
    };
    driver.onPages = [&](frmCmpdDoc &pages) { QTest::mouseClick(pages.cmdCancel, Qt::LeftButton); };

    Vellora vellora;
    QVERIFY(vellora.startWizard(11));

    QCOMPARE(driver.pagesSeen, (QStringList{QStringLiteral("frmWiz1"), QStringLiteral("frmWizFinal"),
                                            QStringLiteral("frmWiz2"), QStringLiteral("frmWizFinal")}));
    QVERIFY(chooserStayedUp);
    // The load said so once; Expand adds nothing.
    QCOMPARE(m_prompt.messages().size(), 1);
    QCOMPARE(m_prompt.messages()[0].text, QStringLiteral("Compound object without pages."));
    QCOMPARE(vellora.returnNumItems(), 2);
    QVERIFY(!frmCmpdDoc::isLoaded());
}

QTEST_MAIN(TestWizardWindows)
#include "tst_wizard_windows.moc"
