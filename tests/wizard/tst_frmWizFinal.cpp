// The summary page: its controls, the summary text, Advanced and the ways of
// leaving the page, with collections loaded from the sample server.

#include "CollectionsFolder.h"
#include "platform/WorkingFolder.h"
#include "ErrorOf.h"
#include "RecordingPrompt.h"
#include "ServerThread.h"

#include "collection/ContentCollection.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "wizard/Twips.h"
#include "wizard/frmWizFinal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QAbstractTextDocumentLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {

// Which items are chosen, one word per collection: "101 00" chooses items
// 1 and 3 of the first collection and none of the second.
void choose(const CollectionArray &collections, const QString &pattern)
{
    // Splitting on spaces with SkipEmptyParts means extra spaces never make empty words; word c
    // drives collection c, so "101 00" sets Alpha's items to chosen, not chosen, chosen and both
    // of Beta's to not chosen.
    const QStringList words = pattern.split(u' ', Qt::SkipEmptyParts);
    // Only as many collections are touched as there are words: "111 11" leaves Gamma's item as it
    // was, and the empty slot at the end is reached only by a fourth word.
    for (qsizetype c = 0; c < words.size(); ++c) {
        // Items are numbered from 1, so character i sets item i + 1; items past the end of a word
        // keep their flag.
        for (qsizetype i = 0; i < words[c].size(); ++i)
            collections[std::size_t(c)]->retrieveItem(qint32(i + 1))->bDisplay = words[c][i] == u'1';
    }
}

// Runs `whileShown` on the page once it is up as the modal window, then
// (unless it already left the page) presses Cancel so the test never hangs.
// Returns whether the page was shown modally and became the active window.
bool runPage(const QString &szSummary, const CollectionArray &collections, qint32 count,
             const std::function<void(frmWizFinal &)> &whileShown)
{
    // Stays false when the callback never finds the page as the active modal widget, for example
    // when setup raises before showing it.
    bool shown = false;
    // A timer of this call's own: when setup raises instead of showing the
    // page, it goes with the call and never fires into a later test.
    QTimer armed;
    armed.setSingleShot(true);
    // The callback does all its work inside the event loop that runs while setup has the page up.
    QObject::connect(&armed, &QTimer::timeout, [&] {
        // qobject_cast gives null when no modal widget is up or it is some other window; the
        // callback then does nothing, Cancel included.
        auto *page = qobject_cast<frmWizFinal *>(QApplication::activeModalWidget());
        if (!page)
            return;
        // Keys and focus need the window to be the active one.
        shown = QTest::qWaitForWindowActive(page);
        // whileShown runs only if the window became active within qWaitForWindowActive's wait;
        // otherwise only the Cancel below runs.
        if (shown)
            whileShown(*page);
        // A test that already left by Finish, Esc or the close box is not given a second exit.
        if (page->isVisible())
            page->cmdCancel->click();
    });
    // The timer has to be running before setup is called, because its callback is what ends the
    // page; anything started after setup would first run once the page was gone.
    armed.start(0);
    // If this raises, armed is destroyed during unwinding and its pending timeout goes with it.
    frmWizFinal::instance().setup(szSummary, collections, count);
    return shown;
}

} // namespace

// Qt Test runs each private slot in declared order, calls init and cleanup around every test
// function and initTestCase once; each *_data slot supplies the rows its test is run with.
class TestFrmWizFinal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshPage();
    void controlGeometry_data();
    void controlGeometry();
    void captions_data();
    void captions();
    void tabOrderFromFinish();
    void accessKeys_data();
    void accessKeys();

    void summaryText_data();
    void summaryText();
    void summaryBoxDoesNotWrap();
    void setupWithoutCollections_data();
    void setupWithoutCollections();

    void advancedRefreshesCounts_data();
    void advancedRefreshesCounts();

    void leavingThePage_data();
    void leavingThePage();
    void reloadedPageHasBothBoxesChecked();

private:
    // Used both to load the collections and to predict the server URL that the summary text names.
    QString url() const { return m_server->baseUrl(); }

    // Declared before m_server, so it is destroyed after it: the server stops before the folder it
    // serves goes away.
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    // Records every prompt raised; cleanup expects it still empty, so any prompt the page shows
    // fails that test.
    RecordingPrompt m_prompt;
    // Declared after m_prompt, so it is destroyed first and never outlives the prompt it installs.
    std::unique_ptr<ScopedPrompt> m_scoped;
    // Alpha with 3 items, Beta with 2, Gamma with 1; every item chosen at the start of each test.
    CollectionArray m_collections;
};

void TestFrmWizFinal::initTestCase()
{
    m_folder = std::make_unique<CollectionsFolder>();
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
    // Aliases a, b and c with 3, 2 and 1 items; names are not set here, and the check below shows
    // the second was named Beta from what Initialize loaded.
    const QList<std::pair<QString, int>> made{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 1}};
    for (const auto &[alias, items] : made) {
        auto collection = std::make_shared<ContentCollection>(WorkingFolder::instance());
        collection->szURL = url();
        collection->szRootdir = u'/' + alias;
        // A failing QVERIFY returns from initTestCase, which stops the whole run rather than one
        // test.
        QVERIFY(collection->Initialize(Inet::instance()));
        QVERIFY(collection->retrieveMetadataFields());
        // Records start at 1 to match the item numbers choose uses.
        for (int record = 1; record <= items; ++record) {
            const QString n = QString::number(record);
            QVERIFY(collection->addItem(url() + u'/' + alias + QStringLiteral("/image/") + n + QStringLiteral(".jpg"),
                                        url() + u'/' + alias + QStringLiteral("/thumb/") + n + QStringLiteral(".png"), n));
        }
        m_collections.push_back(collection);
    }
    // An empty pointer closes the array, leaving four entries: Alpha, Beta, Gamma, empty.
    m_collections.emplace_back();
    QCOMPARE(m_collections[1]->szCollectionName, QStringLiteral("Beta"));
    // Loading the three collections must not have raised any prompt.
    QCOMPARE(m_prompt.messages().size(), 0);
}

void TestFrmWizFinal::init()
{
    // Three words reach Alpha, Beta and Gamma but never the empty slot; all six items start
    // chosen.
    choose(m_collections, QStringLiteral("111 11 1"));
}

void TestFrmWizFinal::cleanup()
{
    // Unloading means the next instance() builds a new page, so settings left by one test never
    // reach the next.
    frmWizFinal::unloadInstance();
    QCOMPARE(m_prompt.messages().size(), 0);
}

void TestFrmWizFinal::freshPage()
{
    // instance() alone builds the page without setup, so nothing here is shown.
    frmWizFinal &page = frmWizFinal::instance();
    QCOMPARE(page.objectName(), QStringLiteral("frmWizFinal"));
    QCOMPARE(page.windowTitle(), QStringLiteral("Vellora PowerPoint Plug-in - Summary"));
    QVERIFY(page.isModal());
    // The size is specified in twips and converted the way the page converts it.
    QCOMPARE(page.size(), QSize(Twips::toPixels(5484), Twips::toPixels(3564)));
    QVERIFY(page.ckTitle->isChecked());
    QVERIFY(page.ckMetadata->isChecked());
    // Being the default button is what lets Enter leave by Finish in leavingThePage.
    QVERIFY(page.cmdFinish->isDefault());
    QVERIFY(!page.cmdCancel->isDefault());
    QVERIFY(!page.cmdAdvanced->isDefault());
    QVERIFY(page.richtxtSummary->isReadOnly());
}

void TestFrmWizFinal::controlGeometry_data()
{
    // Each row names a control and its expected rectangle in twips.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("lblInstructions") << QStringLiteral("lblInstructions") << QRect(120, 120, 5250, 375);
    QTest::newRow("richtxtSummary") << QStringLiteral("richtxtSummary") << QRect(120, 600, 5295, 1455);
    QTest::newRow("Label1") << QStringLiteral("Label1") << QRect(120, 2160, 5295, 255);
    QTest::newRow("ckMetadata") << QStringLiteral("ckMetadata") << QRect(240, 2400, 1215, 255);
    QTest::newRow("ckTitle") << QStringLiteral("ckTitle") << QRect(240, 2760, 735, 255);
    QTest::newRow("cmdAdvanced") << QStringLiteral("cmdAdvanced") << QRect(120, 3120, 1455, 375);
    QTest::newRow("cmdFinish") << QStringLiteral("cmdFinish") << QRect(1560, 3120, 1455, 375);
    QTest::newRow("cmdCancel") << QStringLiteral("cmdCancel") << QRect(4080, 3120, 1335, 375);
}

void TestFrmWizFinal::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    const auto *control = frmWizFinal::instance().findChild<QWidget *>(name);
    QVERIFY(control);
    // The whole rectangle is converted in one call and compared exactly in pixels.
    QCOMPARE(control->geometry(), Twips::rect(twips.left(), twips.top(), twips.width(), twips.height()));
}

void TestFrmWizFinal::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QStringLiteral("Import images with:");
    QTest::newRow("ckMetadata") << QStringLiteral("ckMetadata") << QStringLiteral("Metadata");
    QTest::newRow("ckTitle") << QStringLiteral("ckTitle") << QStringLiteral("Title");
    QTest::newRow("cmdAdvanced") << QStringLiteral("cmdAdvanced") << QStringLiteral("&Advanced");
    QTest::newRow("cmdFinish") << QStringLiteral("cmdFinish") << QStringLiteral("&Finish");
    QTest::newRow("cmdCancel") << QStringLiteral("cmdCancel") << QStringLiteral("&Cancel");
}

void TestFrmWizFinal::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    frmWizFinal &page = frmWizFinal::instance();
    // Labels are looked up first; a name that is neither label nor button fails the row.
    if (auto *label = page.findChild<QLabel *>(name))
        QCOMPARE(label->text(), caption);
    else if (auto *button = page.findChild<QAbstractButton *>(name))
        QCOMPARE(button->text(), caption);
    else
        QFAIL("no control of that name");
}

void TestFrmWizFinal::tabOrderFromFinish()
{
    QStringList visited;
    QString instructions;
    // An empty introduction and count 3, so every collection is listed.
    const bool shown = runPage(QString(), m_collections, 3, [&](frmWizFinal &page) {
        instructions = page.lblInstructions->text();
        // The first entry records where the focus starts once the page is active: on Finish.
        visited << QApplication::focusWidget()->objectName();
        // Six Tabs visit the other five controls and wrap back to Finish; the read-only summary
        // box is still in the chain.
        for (int step = 0; step < 6; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
    });
    QVERIFY(shown);
    // The instructions label is read while the page is up, after setup has filled it.
    QCOMPARE(instructions, QStringLiteral("The following action will be performed:"));
    QCOMPARE(visited, (QStringList{QStringLiteral("cmdFinish"), QStringLiteral("cmdCancel"), QStringLiteral("cmdAdvanced"),
                                   QStringLiteral("richtxtSummary"), QStringLiteral("ckMetadata"),
                                   QStringLiteral("ckTitle"), QStringLiteral("cmdFinish")}));
}

void TestFrmWizFinal::accessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("Alt+A") << int(Qt::Key_A) << QStringLiteral("cmdAdvanced");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << QStringLiteral("cmdFinish");
    QTest::newRow("Alt+C") << int(Qt::Key_C) << QStringLiteral("cmdCancel");
}

// An access key presses its button at once; the click that follows comes
// with the button's press animation, and is what the rows above test.
void TestFrmWizFinal::accessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QStringList pressedButtons;
    QVERIFY(runPage(QString(), m_collections, 3, [&](frmWizFinal &page) {
        QStringList log;
        // Each button's pressed signal appends its name to a log local to this callback.
        for (QPushButton *button : {page.cmdAdvanced, page.cmdFinish, page.cmdCancel})
            connect(button, &QPushButton::pressed, this, [&log, button] { log << button->objectName(); });
        // With the focus on a checkbox, no button can be pressed by having the focus; only the
        // access key can press one.
        page.ckTitle->setFocus();
        QTest::keyClick(page.windowHandle(), Qt::Key(key), Qt::AltModifier);
        // The log is copied out here because it dies when this callback returns.
        pressedButtons = log;
        // The connections capture log by reference; disconnecting before returning keeps runPage's
        // Cancel click from writing into a list that no longer exists.
        for (QPushButton *button : {page.cmdAdvanced, page.cmdFinish, page.cmdCancel})
            disconnect(button, &QPushButton::pressed, this, nullptr);
    }));
    // Exactly one button, the one named by the row, may have been pressed.
    QCOMPARE(pressedButtons, QStringList{pressed});
}

void TestFrmWizFinal::summaryText_data()
{
    QTest::addColumn<QString>("chosen");
    // How many collections the summary lists; only those are counted in the total.
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QString>("afterUrl"); // everything after the server URL
    // Count 2 leaves out Gamma although init chose its item: 3 from Alpha plus 0 from Beta gives a
    // total of 3.
    QTest::newRow("3 and 0 chosen") << QStringLiteral("111 00") << 2
                                    << QStringLiteral(".\n\rSummary:\t3\tTotal Items\n\t3\tfrom Alpha\n\t0\tfrom Beta\n");
    QTest::newRow("0 chosen") << QStringLiteral("000 00 0") << 3
                              << QStringLiteral(".\n\rSummary:\t0\tTotal Items\n\t0\tfrom Alpha\n\t0\tfrom Beta\n\t0\tfrom Gamma\n");
    QTest::newRow("all chosen") << QStringLiteral("111 11 1") << 3
                                << QStringLiteral(".\n\rSummary:\t6\tTotal Items\n\t3\tfrom Alpha\n\t2\tfrom Beta\n\t1\tfrom Gamma\n");
    // With count 1 only Alpha is listed: "101" chooses items 1 and 3, so the total is 2 and Beta's
    // and Gamma's chosen items are ignored.
    QTest::newRow("first of three given") << QStringLiteral("101 11 1") << 1
                                          << QStringLiteral(".\n\rSummary:\t2\tTotal Items\n\t2\tfrom Alpha\n");
}

void TestFrmWizFinal::summaryText()
{
    QFETCH(QString, chosen);
    QFETCH(qint32, count);
    QFETCH(QString, afterUrl);
    choose(m_collections, chosen);
    // The introduction handed to setup plays no part in the expected text.
    const QString expected = QStringLiteral("Import \"My Favorites\" from ") + url() + afterUrl;

    QString composed;
    QString boxText;
    const bool shown = runPage(QStringLiteral("Adding 6 from 3 collections."), m_collections, count,
                               [&](frmWizFinal &page) {
                                   composed = page.returnSummary();
                                   boxText = page.richtxtSummary->toPlainText();
                               });

    QVERIFY(shown);
    // Sizes are compared first, then each character, so a failure names the first differing
    // position instead of an unreadable mix of tabs, LFs and CRs.
    QCOMPARE(composed.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(composed[i] == expected[i], qPrintable(QStringLiteral("character %1 differs").arg(i)));
    // The box shows that text in place of the caller's introduction; each
    // break (LF, then CR on its own after the first line) starts a line.
    QCOMPARE(boxText, QString(expected).replace(u'\r', u'\n'));
}

void TestFrmWizFinal::summaryBoxDoesNotWrap()
{
    // Built without the server and named directly; only its URL and name are set.
    const auto longName = std::make_shared<ContentCollection>();
    longName->szURL = url();
    // A 200-character name, far wider than the box, so any wrapping would add lines.
    longName->szCollectionName = QString(200, u'x');
    int lines = 0;
    bool sideways = false;
    // One collection followed by the empty slot, with count 1.
    QVERIFY(runPage(QString(), CollectionArray{longName, nullptr}, 1, [&](frmWizFinal &page) {
        // Lines are counted as document height divided by line spacing, truncated by integer
        // division.
        lines = page.richtxtSummary->document()->documentLayout()->documentSize().height()
            / page.richtxtSummary->fontMetrics().lineSpacing();
        // A horizontal scroll range above zero means the text is wider than the box instead of
        // being wrapped.
        sideways = page.richtxtSummary->horizontalScrollBar()->maximum() > 0;
    }));
    // The first line, the empty line of the CR, the total, the collection, the empty last line.
    QCOMPARE(lines, 5);
    QVERIFY(sideways);
}

void TestFrmWizFinal::setupWithoutCollections_data()
{
    // For example given 1 with count 3: the array is Alpha plus the empty slot, size 2, so index 2
    // is out of range.
    QTest::addColumn<int>("given"); // collections in the array handed over (then one empty slot)
    QTest::addColumn<qint32>("count");
    QTest::addColumn<qint32>("error");
    // The array is just the empty slot, so collection 0 is not set.
    QTest::newRow("no collection at all") << 0 << 0 << ErrorNumber::ObjectNotSet;
    QTest::newRow("count beyond the array") << 1 << 3 << ErrorNumber::SubscriptOutOfRange;
    // Count 2 on Alpha plus the empty slot reaches the empty entry.
    QTest::newRow("count counts the empty slot") << 1 << 2 << ErrorNumber::ObjectNotSet;
    QTest::newRow("negative count") << 1 << -1 << ErrorNumber::SubscriptOutOfRange;
}

// With no collection 0 there is no server to name: the page raises the
// error to its caller instead of showing anything.
void TestFrmWizFinal::setupWithoutCollections()
{
    QFETCH(int, given);
    QFETCH(qint32, count);
    QFETCH(qint32, error);
    // Copies the first given pointers, so these are the same collection objects as m_collections.
    CollectionArray collections(m_collections.begin(), m_collections.begin() + given);
    collections.emplace_back();

    bool shown = false;
    // raised is the error number errorOf reports for the call; runPage's own timer ends with it.
    const qint32 raised = errorOf([&] { shown = runPage(QString(), collections, count, [](frmWizFinal &) {}); });

    QCOMPARE(raised, error);
    QVERIFY(!shown);
    // No page is left up after the error.
    QVERIFY(!frmWizFinal::instance().isVisible());
}

void TestFrmWizFinal::advancedRefreshesCounts_data()
{
    QTest::addColumn<QString>("before");
    // For example "111 11" shows 5 chosen; a chooser that leaves "010 00" leaves only Alpha's
    // second item, so the refreshed total is 1.
    QTest::addColumn<QString>("chooserLeaves"); // empty: no chooser behind the page
    QTest::addColumn<QString>("countsBefore");
    QTest::addColumn<QString>("countsAfter");
    QTest::newRow("unticking shows smaller counts")
        << QStringLiteral("111 11") << QStringLiteral("010 00")
        << QStringLiteral("Summary:\t5\tTotal Items\n\t3\tfrom Alpha\n\t2\tfrom Beta\n")
        << QStringLiteral("Summary:\t1\tTotal Items\n\t1\tfrom Alpha\n\t0\tfrom Beta\n");
    QTest::newRow("ticking shows larger counts")
        << QStringLiteral("100 00") << QStringLiteral("111 01")
        << QStringLiteral("Summary:\t1\tTotal Items\n\t1\tfrom Alpha\n\t0\tfrom Beta\n")
        << QStringLiteral("Summary:\t4\tTotal Items\n\t3\tfrom Alpha\n\t1\tfrom Beta\n");
    QTest::newRow("moving the choice between collections")
        << QStringLiteral("011 10") << QStringLiteral("001 11")
        << QStringLiteral("Summary:\t3\tTotal Items\n\t2\tfrom Alpha\n\t1\tfrom Beta\n")
        << QStringLiteral("Summary:\t3\tTotal Items\n\t1\tfrom Alpha\n\t2\tfrom Beta\n");
    QTest::newRow("no chooser behind the page")
        << QStringLiteral("110 01") << QString()
        << QStringLiteral("Summary:\t3\tTotal Items\n\t2\tfrom Alpha\n\t1\tfrom Beta\n")
        << QStringLiteral("Summary:\t3\tTotal Items\n\t2\tfrom Alpha\n\t1\tfrom Beta\n");
}

void TestFrmWizFinal::advancedRefreshesCounts()
{
    QFETCH(QString, before);
    QFETCH(QString, chooserLeaves);
    QFETCH(QString, countsBefore);
    QFETCH(QString, countsAfter);
    choose(m_collections, before);
    // The summary's CR shows in the box as a line break, hence two LFs after the first line.
    const QString head = QStringLiteral("Import \"My Favorites\" from ") + url() + QStringLiteral(".\n\n");

    CollectionArray chooserGot;
    qint32 chooserCount = -1;
    // Without this assignment the page, fresh after cleanup's unload, has no chooser behind it.
    if (!chooserLeaves.isEmpty()) {
        // The chooser records what the page hands it, then changes the choice in place, as a
        // chooser would.
        frmWizFinal::instance().openChooser = [&](CollectionArray &collections, qint32 count) {
            chooserGot = collections;
            chooserCount = count;
            // The array shares pointers with m_collections, so this changes the items the page
            // counts.
            choose(collections, chooserLeaves);
        };
    }
    QString shownBefore;
    QString shownAfter;
    bool stillShown = false;
    // Count 2: only Alpha and Beta are listed, before and after.
    const bool shown = runPage(QString(), m_collections, 2, [&](frmWizFinal &page) {
        shownBefore = page.richtxtSummary->toPlainText();
        QTest::mouseClick(page.cmdAdvanced, Qt::LeftButton);
        // Advanced must leave the page up while it refreshes the box.
        stillShown = page.isVisible();
        shownAfter = page.richtxtSummary->toPlainText();
    });

    QVERIFY(shown);
    QVERIFY(stillShown);
    QCOMPARE(shownBefore, head + countsBefore);
    QCOMPARE(shownAfter, head + countsAfter);
    if (chooserLeaves.isEmpty())
        return;
    // The chooser works on the page's own collections: the two given, then the empty slot.
    QCOMPARE(chooserCount, 2);
    // Compares pointers, so the chooser saw the same collection objects, not copies.
    QVERIFY(chooserGot == (CollectionArray{m_collections[0], m_collections[1], nullptr}));
}

void TestFrmWizFinal::leavingThePage_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("focus"); // the control that has the focus when the key is pressed
    QTest::addColumn<bool>("untickTitle");
    QTest::addColumn<bool>("untickMetadata");
    // Whether the exit must count as a cancel.
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("Finish") << QStringLiteral("click cmdFinish") << QString() << false << false << false;
    QTest::newRow("Finish, no title") << QStringLiteral("click cmdFinish") << QString() << true << false << false;
    QTest::newRow("Finish, no metadata") << QStringLiteral("click cmdFinish") << QString() << false << true << false;
    QTest::newRow("Cancel") << QStringLiteral("click cmdCancel") << QString() << true << true << true;
    QTest::newRow("close box") << QStringLiteral("close box") << QString() << false << true << true;
    QTest::newRow("Enter on Finish") << QStringLiteral("Enter") << QStringLiteral("cmdFinish") << true << true << false;
    QTest::newRow("Enter in the summary box") << QStringLiteral("Enter") << QStringLiteral("richtxtSummary") << false << false << false;
    QTest::newRow("Enter on Title") << QStringLiteral("Enter") << QStringLiteral("ckTitle") << true << false << false;
    QTest::newRow("Esc on Finish") << QStringLiteral("Esc") << QStringLiteral("cmdFinish") << false << false << true;
    QTest::newRow("Esc in the summary box") << QStringLiteral("Esc") << QStringLiteral("richtxtSummary") << true << false << true;
}

void TestFrmWizFinal::leavingThePage()
{
    QFETCH(QString, how);
    QFETCH(QString, focus);
    QFETCH(bool, untickTitle);
    QFETCH(bool, untickMetadata);
    QFETCH(bool, cancelled);
    frmWizFinal &page = frmWizFinal::instance();
    // Preset to the opposite of the expected value: a page that left bCancel alone would fail the
    // check below.
    page.bCancel = !cancelled; // the page must set it either way
    bool chooserOpened = false;
    // No exit in these rows may open the chooser.
    page.openChooser = [&](CollectionArray &, qint32) { chooserOpened = true; };

    bool leftByThePress = false;
    const bool shown = runPage(QString(), m_collections, 3, [&](frmWizFinal &shownPage) {
        if (untickTitle)
            QTest::mouseClick(shownPage.ckTitle, Qt::LeftButton);
        if (untickMetadata)
            QTest::mouseClick(shownPage.ckMetadata, Qt::LeftButton);
        // The focus is set after the unticking, since clicking a checkbox also moves the focus to
        // it.
        if (!focus.isEmpty())
            shownPage.findChild<QWidget *>(focus)->setFocus();
        if (how == QStringLiteral("click cmdFinish"))
            QTest::mouseClick(shownPage.cmdFinish, Qt::LeftButton);
        else if (how == QStringLiteral("click cmdCancel"))
            QTest::mouseClick(shownPage.cmdCancel, Qt::LeftButton);
        else if (how == QStringLiteral("close box"))
            shownPage.close();
        else if (how == QStringLiteral("Enter"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else if (how == QStringLiteral("Esc"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Read inside the callback, before runPage's own Cancel, so the exit must come from this
        // press itself.
        leftByThePress = !shownPage.isVisible();
    });

    QVERIFY(shown);
    QVERIFY(leftByThePress);
    QVERIFY(!chooserOpened);
    // Leaving hides the page but keeps it loaded, so its state can still be read.
    QVERIFY(frmWizFinal::isLoaded()); // hidden, not unloaded
    QVERIFY(!page.isVisible());
    QCOMPARE(page.bCancel, cancelled);
    // The ticks stay as the user left them while the page stays loaded.
    QCOMPARE(page.ckTitle->isChecked(), !untickTitle);
    QCOMPARE(page.ckMetadata->isChecked(), !untickMetadata);
}

void TestFrmWizFinal::reloadedPageHasBothBoxesChecked()
{
    // Both boxes are unticked before leaving by Finish.
    QVERIFY(runPage(QString(), m_collections, 3, [](frmWizFinal &page) {
        page.ckTitle->setChecked(false);
        page.ckMetadata->setChecked(false);
        page.cmdFinish->click();
    }));
    // The untick survives leaving the page while it is still loaded.
    QVERIFY(!frmWizFinal::instance().ckTitle->isChecked());
    // Unloading drops the page; the next instance() builds a new one.
    frmWizFinal::unloadInstance();
    QVERIFY(!frmWizFinal::isLoaded());

    // The new page starts with both boxes ticked again, whatever the last one held.
    QVERIFY(frmWizFinal::instance().ckTitle->isChecked());
    QVERIFY(frmWizFinal::instance().ckMetadata->isChecked());
}

QTEST_MAIN(TestFrmWizFinal)
#include "tst_frmWizFinal.moc"
