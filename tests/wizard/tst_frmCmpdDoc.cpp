// The compound object page chooser, driven by clicks and keys, with
// compound objects read from the sample server.

#include "collection/Metadata.h"
#include "TestSession.h"
#include "item/Item.h"
#include "wizard/Twips.h"
#include "wizard/frmCmpdDoc.h"
#include "Fault.h"
#include "KeySteps.h"
#include "RecordingPrompt.h"
#include "ServerThread.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <functional>

namespace {

// The object title contains non-ASCII letters. Each page entry is this title, an en dash and the
// page's caption.
const QString ObjectTitle = QStringLiteral("Herbarium of \u00c6r\u00f8sk\u00f8bing");
const QString TitlePage = ObjectTitle + QStringLiteral(" \u2013 Title page");
const QString Folio2 = ObjectTitle + QStringLiteral(" \u2013 Folio 2 recto");
const QString Folio3 = ObjectTitle + QStringLiteral(" \u2013 Folio 3 verso");

QStringList entryTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Only Qt::Checked counts as ticked; any other state reads as false.
QList<bool> entryChecks(const QListWidget *list)
{
    QList<bool> checks;
    for (int i = 0; i < list->count(); ++i)
        checks.append(list->item(i)->checkState() == Qt::Checked);
    return checks;
}

// Reads bDisplay from each leaf in index order, giving a list lPages long.
QList<bool> pageDisplays(const Item &item)
{
    QList<bool> displays;
    for (qint32 i = 0; i < item.lPages; ++i)
        displays.append(item.returnLeaf(i)->bDisplay);
    return displays;
}

// A click on the check box of one entry, where the list's style draws it.
void clickEntryCheckBox(QListWidget *list, int row)
{
    // The style option is built the way the list view builds it, so subElementRect returns the
    // check box rectangle the current style actually draws. Clicking its centre toggles that entry
    // regardless of the style's metrics.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(list->item(row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// What a keyboard user sees of the dialog: the ticked pages, the current
// entry, the description box and the control with the focus.
QString dialogState(frmCmpdDoc &dialog)
{
    // A dialog that has closed reports just "closed", which is what the closing keyboard rows
    // expect.
    if (!dialog.isVisible())
        return QStringLiteral("closed");
    // Reports which of the six controls in the tab order currently has the focus.
    const QString focus = KeySteps::focusedControl({dialog.lbCmpd, dialog.cmdOK, dialog.cmdCancel, dialog.ckDocMeta,
                                                    dialog.cmdClearAll, dialog.cmdSelectAll});
    return QStringLiteral("open: pages %1, current %2, description %3, focus %4")
        .arg(KeySteps::bits(entryChecks(dialog.lbCmpd)))
        .arg(dialog.lbCmpd->currentRow())
        .arg(dialog.ckDocMeta->isChecked() ? QStringLiteral("on") : QStringLiteral("off"), focus);
}

// What one setup call wrote into the compound object.
QString writtenChoices(const Item &item)
{
    // For example, pages 0 and 1 displayed with leaf 0 carrying the description give "pages 110,
    // description on".
    return QStringLiteral("pages %1, description %2")
        .arg(KeySteps::bits(pageDisplays(item)), item.returnLeaf(0)->bParentMeta ? QStringLiteral("on") : QStringLiteral("off"));
}

// What happened to one setup call.
struct Run
{
    bool result = false;
    // Set only when the timer found the dialog as the active modal widget.
    bool shown = false;            // the dialog was the active modal window
    // Sampled before runSetup rejects a dialog that was left open.
    bool closedByActions = false; // the actions closed it themselves
};

// Calls setup for the item; once the dialog is up modally, `actions` works
// on it and is expected to close it. A dialog the actions leave open is
// rejected, so that a failing test cannot hang.
Run runSetup(const std::shared_ptr<Item> &item, const std::function<void(frmCmpdDoc &)> &actions)
{
    Run run;
    QTimer timer;
    timer.setSingleShot(true);
    // The handler fires inside setup's modal loop and works on the dialog that is active at that
    // moment.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<frmCmpdDoc *>(QApplication::activeModalWidget());
        run.shown = dialog != nullptr;
        if (!dialog)
            return;
        actions(*dialog);
        // Sampled before the rejection below, so a test can tell whether its own clicks closed the
        // dialog.
        run.closedByActions = !dialog->isVisible();
        // Rejecting a dialog left open ends the modal loop, so setup returns instead of hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer.start(0);
    // If setup returns without ever entering a modal loop, the timer is destroyed with this frame
    // before it fires, and shown stays false.
    run.result = frmCmpdDoc::setup(item);
    return run;
}

} // namespace

class TestFrmCmpdDoc : public QObject
{
    Q_OBJECT

private slots:
    // One server thread and one installed recording prompt serve every test in this class.
    void initTestCase();
    void init();
    void cleanup();

    void controlsAsDesigned();
    void tabOrder();
    void freshObjectShowsItsDefaults();
    void okWritesTheChoices_data();
    void okWritesTheChoices();
    void closingOtherwiseWritesNothing_data();
    void closingOtherwiseWritesNothing();
    void enterOnTheListDoesNotConfirm();
    void keyboard_data();
    void keyboard();
    void ownTitleOfPageZeroAfterUntickingDocMeta();
    void pageWithoutTitleIsAnEmptyEntry();
    void objectWithoutPagesIsNotShown_data();
    void objectWithoutPagesIsNotShown();

private:
    std::shared_ptr<Item> compound(const QString &alias, const QString &path, const QString &pointer);
    std::shared_ptr<Item> herbal() { return compound(QStringLiteral("/rarebooks"), QStringLiteral("/rarebooks/cpd/herbal.xml"), QStringLiteral("301")); }

    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_scoped;
};

void TestFrmCmpdDoc::initTestCase()
{
    m_server = std::make_unique<ServerThread>();
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
}

// Clears any server responses set up by the previous test and any recorded prompt texts.
void TestFrmCmpdDoc::init()
{
    m_server->server().clearFaults();
    m_prompt.clear();
}

// After unloading the dialog no top-level widget may remain, which catches any window a test left
// behind.
void TestFrmCmpdDoc::cleanup()
{
    frmCmpdDoc::unloadInstance();
    QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{});
}

// Made as a collection makes it: its field configuration, Init, then its own
// description.
std::shared_ptr<Item> TestFrmCmpdDoc::compound(const QString &alias, const QString &path, const QString &pointer)
{
    // The metadata is pointed at the sample server and the given root, then reads that root's
    // field configuration.
    auto meta = std::make_shared<Metadata>(Inet::instance());
    meta->HomeInURL = m_server->baseUrl();
    meta->Rootdir = alias;
    // Without the configuration the compound object cannot be described, so the whole run aborts
    // instead of failing later in confusing ways.
    if (!meta->getConfigFile())
        qFatal("sample configuration not loaded");
    auto item = std::make_shared<Item>(testSession(m_server->baseUrl()));
    item->Init(QStringLiteral("Rare Books"), m_server->baseUrl() + QStringLiteral("/thumbs/none.png"),
               m_server->baseUrl() + path, pointer, meta);
    // The object's own description is read last, after Init, which is the order a collection
    // follows.
    item->downloadMetadata(meta);
    return item;
}

void TestFrmCmpdDoc::controlsAsDesigned()
{
    frmCmpdDoc &dialog = frmCmpdDoc::instance();
    QCOMPARE(dialog.objectName(), QStringLiteral("frmCmpdDoc"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vellora PowerPoint Plug-in - Compound Object"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.size(), QSize(423, 311)); // 6348 by 4668 twips
    // Equal minimum and maximum sizes make the dialog fixed in size.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    struct Control
    {
        const char *name;
        QWidget *widget;
        QRect twips;
    };
    // OK and Cancel right-aligned with the list (right edge 6228), 20 apart.
    const Control controls[] = {
        {"lblInstructions", dialog.lblInstructions, {120, 120, 5775, 255}},
        {"lbCmpd", dialog.lbCmpd, {120, 480, 6108, 3210}},
        {"cmdOK", dialog.cmdOK, {3058, 4200, 1575, 375}},
        {"cmdCancel", dialog.cmdCancel, {4653, 4200, 1575, 375}},
        {"ckDocMeta", dialog.ckDocMeta, {120, 3720, 6108, 375}},
        {"cmdClearAll", dialog.cmdClearAll, {1560, 4200, 1335, 375}},
        {"cmdSelectAll", dialog.cmdSelectAll, {120, 4200, 1335, 375}},
    };
    // Each control must be findable by its name and placed at the pixel rectangle that Twips::rect
    // gives for its twips. For example, Cancel ends at 4653 + 1575 = 6228, level with the list's
    // 120 + 6108, and OK ends at 3058 + 1575 = 4633, which is 20 short of Cancel's left edge.
    for (const Control &c : controls) {
        QCOMPARE(dialog.findChild<QWidget *>(QString::fromLatin1(c.name)), c.widget);
        QCOMPARE(c.widget->geometry(), Twips::rect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    }

    QCOMPARE(dialog.cmdOK->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.cmdCancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog.cmdClearAll->text(), QStringLiteral("Clear &All"));
    QCOMPARE(dialog.cmdSelectAll->text(), QStringLiteral("&Select All"));
    QCOMPARE(dialog.ckDocMeta->text(), QStringLiteral("Display document description with first page."));
    QVERIFY(!dialog.ckDocMeta->isChecked());
    QCOMPARE(dialog.lbCmpd->count(), 0);
    // No button is a default button, so Enter presses none of them.
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
}

void TestFrmCmpdDoc::tabOrder()
{
    frmCmpdDoc &dialog = frmCmpdDoc::instance();
    QStringList order;
    // Walks the focus chain once round from the list and keeps only the widgets that take Tab
    // focus, in the order they are reached.
    QWidget *w = dialog.lbCmpd;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != dialog.lbCmpd);
    QCOMPARE(order, (QStringList{QStringLiteral("lbCmpd"), QStringLiteral("cmdOK"), QStringLiteral("cmdCancel"), QStringLiteral("ckDocMeta"), QStringLiteral("cmdClearAll"), QStringLiteral("cmdSelectAll")}));
}

// The herbal sample has three pages. On first setup only page 0 is ticked and the description box
// is on, and closing with Cancel still makes setup return true.
void TestFrmCmpdDoc::freshObjectShowsItsDefaults()
{
    const auto item = herbal();
    QCOMPARE(item->lPages, 3);
    const Run run = runSetup(item, [](frmCmpdDoc &dialog) {
        QCOMPARE(dialog.lblInstructions->text(),
                 QStringLiteral("Select the pages you wish to import into your presentation."));
        // Page 0 speaks for the whole object: the object's own title.
        QCOMPARE(entryTexts(dialog.lbCmpd), (QStringList{ObjectTitle, Folio2, Folio3}));
        QCOMPARE(entryChecks(dialog.lbCmpd), (QList<bool>{true, false, false}));
        QVERIFY(dialog.ckDocMeta->isChecked());
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    QVERIFY(run.result);
    QVERIFY(run.shown);
    QVERIFY(run.closedByActions);
    QVERIFY(!frmCmpdDoc::isLoaded());
    QCOMPARE(m_prompt.texts(), QStringList{});
}

void TestFrmCmpdDoc::okWritesTheChoices_data()
{
    // For an entry's check box, the row index is the text after "page ", so "page 2" clicks row 2.
    QTest::addColumn<QStringList>("clicks"); // control names, or "page N" for an entry's check box
    QTest::addColumn<QList<bool>>("displays");
    QTest::addColumn<bool>("parentMeta");

    QTest::newRow("nothing changed") << QStringList{} << QList<bool>{true, false, false} << true;
    QTest::newRow("Select All") << QStringList{QStringLiteral("cmdSelectAll")} << QList<bool>{true, true, true} << true;
    QTest::newRow("Clear All") << QStringList{QStringLiteral("cmdClearAll")} << QList<bool>{false, false, false} << true;
    QTest::newRow("Clear All, description off")
        << QStringList{QStringLiteral("cmdClearAll"), QStringLiteral("ckDocMeta")} << QList<bool>{false, false, false} << false;
    QTest::newRow("Select All, description off")
        << QStringList{QStringLiteral("cmdSelectAll"), QStringLiteral("ckDocMeta")} << QList<bool>{true, true, true} << false;
    // Ticking page 2 and then unticking page 0 turns the default {true, false, false} into {false,
    // false, true}.
    QTest::newRow("one page ticked, first unticked")
        << QStringList{QStringLiteral("page 2"), QStringLiteral("page 0")} << QList<bool>{false, false, true} << true;
    QTest::newRow("Clear All, then one page") << QStringList{QStringLiteral("cmdClearAll"), QStringLiteral("page 1")}
                                              << QList<bool>{false, true, false} << true;
}

void TestFrmCmpdDoc::okWritesTheChoices()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<bool>, displays);
    QFETCH(bool, parentMeta);

    const auto item = herbal();
    const Run run = runSetup(item, [&](frmCmpdDoc &dialog) {
        for (const QString &click : clicks) {
            // The offset of 5 skips the "page " prefix before the row index is read.
            if (click.startsWith(QLatin1String("page ")))
                clickEntryCheckBox(dialog.lbCmpd, click.mid(5).toInt());
            else
                QTest::mouseClick(dialog.findChild<QAbstractButton *>(click), Qt::LeftButton);
        }
        // Nothing is written before OK.
        QCOMPARE(pageDisplays(*item), (QList<bool>{true, false, false}));
        // Leaf 0 still carries the description until OK is pressed.
        QCOMPARE(item->returnLeaf(0)->bParentMeta, true);
        QCOMPARE(entryChecks(dialog.lbCmpd), displays);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(run.closedByActions);
    QVERIFY(run.result);
    QCOMPARE(pageDisplays(*item), displays);
    QCOMPARE(item->returnLeaf(0)->bParentMeta, parentMeta);
    // Leaf 1 never carries the object's description, whatever the choices are.
    QCOMPARE(item->returnLeaf(1)->bParentMeta, false);
    QVERIFY(!frmCmpdDoc::isLoaded());
}

void TestFrmCmpdDoc::closingOtherwiseWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close box";
}

// Each of the three ways of closing leaves the item exactly as it was, even after Select All and
// unticking the description, and setup still returns true.
void TestFrmCmpdDoc::closingOtherwiseWritesNothing()
{
    QFETCH(QString, how);

    const auto item = herbal();
    const Run run = runSetup(item, [&](frmCmpdDoc &dialog) {
        QTest::mouseClick(dialog.cmdSelectAll, Qt::LeftButton);
        QTest::mouseClick(dialog.ckDocMeta, Qt::LeftButton);
        QCOMPARE(entryChecks(dialog.lbCmpd), (QList<bool>{true, true, true}));
        QVERIFY(!dialog.ckDocMeta->isChecked());
        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        else if (how == QLatin1String("Esc"))
            QTest::keyClick(dialog.lbCmpd, Qt::Key_Escape);
        else
            dialog.close();
    });
    QVERIFY(run.shown);
    QVERIFY(run.closedByActions);
    QVERIFY(run.result);
    QCOMPARE(pageDisplays(*item), (QList<bool>{true, false, false}));
    QCOMPARE(item->returnLeaf(0)->bParentMeta, true);
    QVERIFY(!frmCmpdDoc::isLoaded());
}

// No default button: Enter neither confirms nor closes.
void TestFrmCmpdDoc::enterOnTheListDoesNotConfirm()
{
    const auto item = herbal();
    bool openAfterEnter = false;
    const Run run = runSetup(item, [&](frmCmpdDoc &dialog) {
        QTest::mouseClick(dialog.cmdSelectAll, Qt::LeftButton);
        dialog.lbCmpd->setFocus();
        QTest::keyClick(dialog.lbCmpd, Qt::Key_Return);
        QTest::keyClick(dialog.lbCmpd, Qt::Key_Enter);
        // Return is also sent to the dialog itself, not only to the list, and it must not close
        // the dialog either.
        QTest::keyClick(&dialog, Qt::Key_Return);
        openAfterEnter = dialog.isVisible();
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(openAfterEnter);
    QVERIFY(run.closedByActions);
    QCOMPARE(pageDisplays(*item), (QList<bool>{true, false, false}));
}

// In the state and written strings, the page bits follow entry order; for example, "pages 100"
// means only page 0 is ticked.
void TestFrmCmpdDoc::keyboard_data()
{
    // Steps (see KeySteps): "focus <control>" or a key pressed on the window.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");   // see dialogState
    QTest::addColumn<QString>("written"); // once closed (a dialog left open is cancelled)
    const auto row = [](const char *name, const char *steps, const char *state, const char *written) {
        QTest::newRow(name) << KeySteps::split(steps) << QString::fromUtf8(state) << QString::fromUtf8(written);
    };
    // This is what a cancelled dialog, or one left open and then rejected, leaves in the item.
    const char *unchanged = "pages 100, description on";
    row("opening: the focus on the page list", "",
        "open: pages 100, current 0, description on, focus lbCmpd", unchanged);
    row("Space unticks the first page", "Space", "open: pages 000, current 0, description on, focus lbCmpd", unchanged);
    row("Down, Space ticks the second page", "Down, Space",
        "open: pages 110, current 1, description on, focus lbCmpd", unchanged);
    row("Enter on the list confirms nothing", "Down, Space, Return",
        "open: pages 110, current 1, description on, focus lbCmpd", unchanged);
    row("Enter on OK", "Down, Space, focus cmdOK, Return", "closed", "pages 110, description on");
    row("keypad Enter on OK", "Down, Space, focus cmdOK, Enter", "closed", "pages 110, description on");
    row("Space on OK", "Down, Space, focus cmdOK, Space", "closed", "pages 110, description on");
    row("Enter on Cancel", "Down, Space, focus cmdCancel, Return", "closed", unchanged);
    row("Esc", "Down, Space, Esc", "closed", unchanged);
    row("Enter on Select All", "focus cmdSelectAll, Return",
        "open: pages 111, current 0, description on, focus cmdSelectAll", unchanged);
    row("Enter on Clear All", "focus cmdClearAll, Return",
        "open: pages 000, current 0, description on, focus cmdClearAll", unchanged);
    row("Space on the description box, then Enter on OK", "focus ckDocMeta, Space, focus cmdOK, Return", "closed",
        "pages 100, description off");
}

void TestFrmCmpdDoc::keyboard()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QString, written);
    const auto item = herbal();
    QString shown;
    const Run run = runSetup(item, [&](frmCmpdDoc &dialog) {
        // The dialog must be the active window before any keys are sent, or the key presses would
        // go elsewhere.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (const QString &step : steps) {
            // A step that is not a focus step is treated as a key press.
            if (!KeySteps::focus(dialog, step))
                KeySteps::press(dialog, step);
            // Stops at the first step that closes the dialog, so no later key lands on a hidden
            // dialog.
            if (!dialog.isVisible())
                break;
        }
        // The state is captured while the dialog may still be open; an open dialog is then
        // rejected by runSetup, which is why those rows expect the unchanged choices.
        shown = dialogState(dialog);
    });
    QVERIFY(run.shown);
    QCOMPARE(shown, state);
    QCOMPARE(writtenChoices(*item), written);
    QVERIFY(!frmCmpdDoc::isLoaded());
}

// Once page 0 no longer carries the object's description it shows its own
// title, also in the list of the next setup.
void TestFrmCmpdDoc::ownTitleOfPageZeroAfterUntickingDocMeta()
{
    const auto item = herbal();
    // Unticking the description and pressing OK clears bParentMeta on leaf 0 and switches its
    // title from the object's title to its own page title.
    Run run = runSetup(item, [](frmCmpdDoc &dialog) {
        QTest::mouseClick(dialog.ckDocMeta, Qt::LeftButton);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    QVERIFY(run.closedByActions);
    QCOMPARE(item->returnLeaf(0)->bParentMeta, false);
    QCOMPARE(item->returnLeaf(0)->returnTitle(), TitlePage);

    // The next setup lists page 0 under its own title with the box off. Ticking the box again
    // restores the object's title on leaf 0.
    run = runSetup(item, [](frmCmpdDoc &dialog) {
        QCOMPARE(entryTexts(dialog.lbCmpd), (QStringList{TitlePage, Folio2, Folio3}));
        QCOMPARE(entryChecks(dialog.lbCmpd), (QList<bool>{true, false, false}));
        QVERIFY(!dialog.ckDocMeta->isChecked());
        QTest::mouseClick(dialog.ckDocMeta, Qt::LeftButton);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    QVERIFY(run.shown);
    QVERIFY(run.closedByActions);
    QCOMPARE(item->returnLeaf(0)->bParentMeta, true);
    QCOMPARE(item->returnLeaf(0)->returnTitle(), ObjectTitle);
}

void TestFrmCmpdDoc::pageWithoutTitleIsAnEmptyEntry()
{
    // The description of the page shown second in the list comes back empty, so that entry has
    // empty text but can still be ticked.
    m_server->server().setFault(
        QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/rarebooks&QELPSHOWHIDE=yes&QELPPTR=312"), Fault::emptyBody());
    const auto item = herbal();
    const Run run = runSetup(item, [](frmCmpdDoc &dialog) {
        QCOMPARE(entryTexts(dialog.lbCmpd), (QStringList{ObjectTitle, QString(), Folio3}));
        clickEntryCheckBox(dialog.lbCmpd, 1);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    });
    QVERIFY(run.closedByActions);
    QCOMPARE(pageDisplays(*item), (QList<bool>{true, true, false}));
}

void TestFrmCmpdDoc::objectWithoutPagesIsNotShown_data()
{
    QTest::addColumn<bool>("fromServer"); // else no item at all
    QTest::newRow("description without pages") << true;
    QTest::newRow("no item") << false;
}

// The caller carries on: nothing is shown, nothing stays loaded, the object
// is untouched.
void TestFrmCmpdDoc::objectWithoutPagesIsNotShown()
{
    // When false, setup is given a null item.
    QFETCH(bool, fromServer);

    std::shared_ptr<Item> item;
    if (fromServer) {
        // A description with zero total pages gives lPages == 0, and building the item shows one
        // message through the prompt.
        m_server->server().setFault(QStringLiteral("/maps/cpd/empty.xml"),
                                    Fault::body("<type>Monograph</type><totalpages>0</totalpages>"));
        item = compound(QStringLiteral("/maps"), QStringLiteral("/maps/cpd/empty.xml"), QStringLiteral("104"));
        QCOMPARE(item->lPages, 0);
        QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("Compound object without pages.")});
    }
    frmCmpdDoc::instance(); // a dialog left loaded from before goes too
    // The actions never run, because setup returns without showing anything; it must return false.
    const Run run = runSetup(item, [](frmCmpdDoc &) {});
    QVERIFY(!run.result);
    QVERIFY(!run.shown);
    QVERIFY(!frmCmpdDoc::isLoaded());
    // The object keeps bDisplay set, because setup changed nothing in it.
    if (item)
        QVERIFY(item->bDisplay);
}

QTEST_MAIN(TestFrmCmpdDoc)
#include "tst_frmCmpdDoc.moc"
