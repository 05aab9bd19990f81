// The whole wizard in its real windows (offscreen): the welcome page, the
// progress dialog, the summary page and the item chooser behind its Advanced
// button, driven by clicks as a user drives them, against the sample server.

#include "CollectionsFolder.h"
#include "PngPicture.h"
#include "RecordingPrompt.h"
#include "ServerThread.h"

#include "core/DefaultScreens.h"
#include "core/Vellora.h"
#include "platform/SettingsStore.h"
#include "wizard/QtScreens.h"
#include "wizard/dialogWorking.h"
#include "wizard/ItemListView.h"
#include "wizard/frmWiz1.h"
#include "wizard/frmWiz2.h"
#include "wizard/frmWizFinal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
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
        } else if (qobject_cast<dialogWorking *>(modal)) {
            m_lastAnswered = nullptr; // the next page is new even if it is the same form
        }
    }

    QTimer m_timer;
    QWidget *m_lastAnswered = nullptr;
};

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
    driver.onWelcome = [&](frmWiz1 &page) {
        page.cbURL->setEditText(address);
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
    };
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
    driver.onWelcome = [&](frmWiz1 &page) {
        page.cbURL->setEditText(address);
        QTest::mouseClick(page.cmdNext, Qt::LeftButton);
    };
    driver.onSummary = [&](frmWizFinal &page) {
        summaries << page.returnSummary();
        // Advanced blocks while the chooser is up: clicked from a timer of
        // its own, so that the driver answers the chooser meanwhile.
        if (summaries.size() == 1)
            QTimer::singleShot(0, page.cmdAdvanced, [&page] { QTest::mouseClick(page.cmdAdvanced, Qt::LeftButton); });
        else
            QTest::mouseClick(page.cmdFinish, Qt::LeftButton);
    };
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
    driver.onWelcome = [&](frmWiz1 &welcome) {
        if (page == u"frmWiz1") {
            QTest::mouseClick(welcome.cmdClose, Qt::LeftButton);
            return;
        }
        welcome.cbURL->setEditText(address);
        QTest::mouseClick(welcome.cmdNext, Qt::LeftButton);
    };
    driver.onSummary = [&](frmWizFinal &summary) { QTest::mouseClick(summary.cmdCancel, Qt::LeftButton); };

    Vellora vellora;
    QVERIFY(!vellora.startWizard(11));

    QCOMPARE(driver.pagesSeen.last(), page);
    QCOMPARE(m_prompt.messages().size(), 0);
    QVERIFY(!frmWiz1::isLoaded());
    QVERIFY(!frmWizFinal::isLoaded());
    QVERIFY(!dialogWorking::isLoaded());
}

QTEST_MAIN(TestWizardWindows)
#include "tst_wizard_windows.moc"
