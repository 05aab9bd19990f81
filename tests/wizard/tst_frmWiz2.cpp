// The item and metadata chooser, driven through its widgets, with collections
// loaded from the sample server.

#include "CollectionsFolder.h"
#include "platform/WorkingFolder.h"
#include "Fault.h"
#include "KeySteps.h"
#include "PngPicture.h"
#include "RecordingPrompt.h"
#include "SequentialFetching.h"
#include "ServerThread.h"

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "item/Item.h"
#include "platform/http/Inet.h"
#include "wizard/ChooserLayout.h"
#include "wizard/ItemListView.h"
#include "wizard/QtChooserScreen.h"
#include "wizard/frmCmpdDoc.h"
#include "wizard/frmWiz2.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Runs `whileShown` once the chooser is up as the modal window, then (unless
// it already left) presses Cancel so the test never hangs. Returns whether
// the chooser was shown.
bool runChooser(const CollectionArray &collections, qint32 count, const std::function<void(frmWiz2 &)> &whileShown)
{
    // Stays false unless the timer finds the chooser up and active, so a SetupEx that fails before
    // showing the form makes runChooser return false; setupFailures relies on that.
    bool shown = false;
    // Started before SetupEx and single-shot at zero delay, so its timeout is delivered by the
    // event loop that runs while SetupEx keeps the chooser open, not before the form exists.
    QTimer armed;
    armed.setSingleShot(true);
    QObject::connect(&armed, &QTimer::timeout, [&] {
        // The form is found as the active modal widget; anything else, or nothing, means the
        // chooser did not come up, and the callback does nothing.
        auto *form = qobject_cast<frmWiz2 *>(QApplication::activeModalWidget());
        if (!form)
            return;
        // Waiting for activation makes key presses sent by whileShown reach the chooser and its
        // focus widget.
        shown = QTest::qWaitForWindowActive(form);
        if (shown)
            whileShown(*form);
        // whileShown may already have closed the form with OK, Cancel, Esc or the close box;
        // pressing Cancel only while it is still visible keeps the bFinish and bCancel that the
        // closing step set.
        if (form->isVisible())
            form->cmdCancel->click();
    });
    armed.start(0);
    // Returns only after the chooser has closed, by then through whileShown or the Cancel above.
    frmWiz2::instance().SetupEx(collections, count);
    return shown;
}

// The user ticks or unticks an entry's check box.
void userCheck(frmWiz2 &form, int entry, bool checked)
{
    // Entries are counted from 0 and the check box sits in column 0 of the report view's model;
    // setting the CheckStateRole there goes the same way as a click on the box.
    QAbstractItemModel *model = form.lvIcons->reportView()->model();
    model->setData(model->index(entry, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void userTick(frmWiz2 &form, int field, bool ticked)
{
    // Fields are list rows counted from 0, in the order of the collection's metadata fields.
    form.lbFields->item(field)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// The user picks an entry of the collection combo.
void userPick(frmWiz2 &form, int entry)
{
    // setCurrentIndex alone emits currentIndexChanged but not activated, which Qt emits only for a
    // user's choice; emitting it here gives the chooser the signal a real pick would.
    form.cbCollection->setCurrentIndex(entry);
    emit form.cbCollection->activated(entry);
}

// One flag per entry in list order, for comparison with literals such as {true, false, true};
// empty for an empty list.
QList<bool> entryChecks(const ItemListView *list)
{
    QList<bool> checks;
    for (int i = 0; i < list->count(); ++i)
        checks << list->isChecked(i);
    return checks;
}

// One flag per field row; partially checked would count as unticked.
QList<bool> fieldTicks(const QListWidget *list)
{
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// The thumbnail of record n (from 1) of the collection at position c, one
// colour each, so that a picture shown tells where it came from.
QColor thumbnailColour(int c, int record)
{
    // Hue (c * 3 + record) * 35: record 2 of position 1 ("b") gives (3 + 2) * 35 = 175. With c
    // from 0 to 2 and record from 1 to 3 the hues run from 35 to 315, all below 360 and all
    // different, so each of the nine written thumbnails has its own colour.
    return QColor::fromHsv((c * 3 + record) * 35, 200, 200);
}

QList<QRgb> shownThumbnails(const ItemListView *list)
{
    QList<QRgb> colours;
    const QAbstractItemModel *model = list->reportView()->model();
    for (int i = 0; i < list->count(); ++i) {
        // The entry's icon, drawn at 48 by 36, is read back as an image; since every thumbnail is
        // filled with one colour, any pixel tells which picture is shown.
        const QImage picture = model->index(i, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(QSize(48, 36)).toImage();
        // The centre pixel is taken so that a border or margin the icon may add cannot decide the
        // colour.
        colours << picture.pixel(picture.width() / 2, picture.height() / 2);
    }
    return colours;
}

// What a keyboard user sees of the chooser: the collection, the tab with its
// ticks (and on "&Items" the current entry), Expand, the view and the
// control that has the focus; or, once it has closed, how.
QString chooserState(frmWiz2 &form)
{
    // A closed form reports OK when bFinish is set, else Cancel when bCancel is set, else
    // "neither", which is what the close box leaves.
    if (!form.isVisible())
        return QStringLiteral("closed with ")
            + (form.bFinish ? QStringLiteral("OK") : form.bCancel ? QStringLiteral("Cancel") : QStringLiteral("neither"));
    // Tab 0 is "&Items": its entries' checks as bits plus the current entry, -1 when none; tab 1
    // shows the field ticks instead.
    const QString tab = form.tabChoose->currentIndex() == 0
        ? QStringLiteral("items %1, current %2").arg(KeySteps::bits(entryChecks(form.lvIcons))).arg(form.lvIcons->currentEntry())
        : QStringLiteral("fields %1").arg(KeySteps::bits(fieldTicks(form.lbFields)));
    // The candidates are the controls of the expected tab chain; the name returned is what the
    // rows of keyboard_data compare, such as "focus lvIcons".
    const QString focus = KeySteps::focusedControl({form.cbCollection, form.tabChoose, form.lvIcons, form.cbView,
                                                    form.lbFields, form.cmdSelectAll, form.cmdClearAll, form.cmdExpand,
                                                    form.cmdPrev, form.cmdNext, form.cmdFinish, form.cmdCancel});
    // Gives, for the opening state, "Rare Books: items 11, current 0; Expand on; report; focus
    // lvIcons".
    return QStringLiteral("%1: %2; Expand %3; %4; focus %5")
        .arg(form.cbCollection->currentText(), tab,
             form.cmdExpand->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
             form.lvIcons->isReportView() ? QStringLiteral("report") : QStringLiteral("icons"), focus);
}

} // namespace

// Drives the singleton chooser frmWiz2 through its widgets against collections built once in
// initTestCase: Alpha, Beta and Gamma from thumbnails served out of a folder written here, and
// Rare Books from the sample server. The collection objects are shared by every test and keep the
// choices a chooser writes, so init puts every item and field flag back before each test and
// cleanup unloads the forms after it. Messages raised by the code under test are read from
// m_prompt; each test that expects one clears it, since cleanup demands none.
class TestFrmWiz2 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the first test, init before each test and cleanup
    // after each.
    void initTestCase();
    void init();
    void cleanup();

    void freshForm();
    void captions_data();
    void captions();
    void controlGeometry_data();
    void controlGeometry();
    void instructionRow();
    void selectButtonsInFrontOfTabs();
    void tabOrder();
    void accessKeys_data();
    void accessKeys();

    void firstCollectionShown();
    void prevNextEnabling_data();
    void prevNextEnabling();
    void sameNameKeepsShownCollection();

    void choicesOnLeaving_data();
    void choicesOnLeaving();
    void revisitShowsSavedChoices();
    void reportColumnsFollowTicks_data();
    void reportColumnsFollowTicks();
    void viewChoice_data();
    void viewChoice();
    void selectAndClearAll_data();
    void selectAndClearAll();

    void expandFollowsCurrentEntry_data();
    void expandFollowsCurrentEntry();
    void expandOpensPageChooser_data();
    void expandOpensPageChooser();

    void keyboard_data();
    void keyboard();
    void noInputWhileAThumbnailIsFetched_data();
    void noInputWhileAThumbnailIsFetched();

    void thumbnailsReadOncePerLoad();
    void unreadableThumbnail();
    void setupFailures_data();
    void setupFailures();
    void screenAdapter_data();
    void screenAdapter();

private:
    // Base of the server that serves m_folder; every Alpha, Beta and Gamma URL is built from it.
    QString url() const { return m_server->baseUrl(); }
    void restoreChoices();

    // Holds the thumbnails "<alias>/thumb/<n>.png" that m_server serves; tests delete or overwrite
    // some of these files and write them back.
    std::unique_ptr<CollectionsFolder> m_folder;
    std::unique_ptr<ServerThread> m_server;
    // A second server made with no folder; Rare Books is loaded from it.
    std::unique_ptr<ServerThread> m_sampleServer;
    // Rare books: the compound object "herbal" (entry 0) and an image (entry 1).
    CollectionArray m_rarebooks;
    // Collects the messages raised while m_scoped lives; tests compare its texts, titles and
    // icons.
    RecordingPrompt m_prompt;
    // Made in initTestCase and held until the end of the run, so every test reports through
    // m_prompt.
    std::unique_ptr<ScopedPrompt> m_scoped;
    // Alpha with 3 items, Beta with 2, Gamma with 1.
    CollectionArray m_collections;
    // Rare Books, Alpha and Beta: three collections, the first with a compound object.
    CollectionArray m_keyboardCollections;
    // The display flag of each field right after retrieveMetadataFields, indexed by collection
    // position, then field; restoreChoices writes these back before each test.
    QList<QList<bool>> m_fieldDisplay; // as configured, per collection
};

// Builds all shared collections once and checks their configured state, so every later test starts
// from known objects.
void TestFrmWiz2::initTestCase()
{
    m_folder = std::make_unique<CollectionsFolder>();
    const QStringList aliases{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Three pictures per alias even though "b" and "c" use fewer records; each gets its colour
    // from thumbnailColour, so a shown picture names its collection and record.
    for (int c = 0; c < aliases.size(); ++c) {
        for (int record = 1; record <= 3; ++record)
            m_folder->write(aliases[c] + QStringLiteral("/thumb/") + QString::number(record) + QStringLiteral(".png"),
                            pngPicture(thumbnailColour(c, record)));
    }
    // The server serves the folder written above.
    m_server = std::make_unique<ServerThread>(m_folder->root());
    m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
    // Aliases with item counts: "a" gets 3, "b" 2, "c" 1; later tests use these counts, for
    // example Gamma's single entry.
    const QList<std::pair<QString, int>> made{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 1}};
    for (const auto &[alias, items] : made) {
        auto collection = std::make_shared<ContentCollection>(WorkingFolder::instance());
        // Each collection sits at "/<alias>" on m_server.
        collection->szURL = url();
        collection->szRootdir = u'/' + alias;
        // Initialize is called before the metadata fields are read, and both must succeed before
        // items are added.
        QVERIFY(collection->Initialize(Inet::instance()));
        QVERIFY(collection->retrieveMetadataFields());
        for (int record = 1; record <= items; ++record) {
            const QString n = QString::number(record);
            // Each item is an image URL, a thumbnail URL and its record number as text, counted
            // from 1.
            QVERIFY(collection->addItem(url() + u'/' + alias + QStringLiteral("/image/") + n + QStringLiteral(".jpg"),
                                        url() + u'/' + alias + QStringLiteral("/thumb/") + n + QStringLiteral(".png"), n));
        }
        // Records the display flags as configured so restoreChoices can bring them back after
        // tests change them.
        QList<bool> display;
        for (qint32 k = 0; k < collection->meta->countFields; ++k)
            display << collection->meta->returnDisplay(k);
        m_fieldDisplay << display;
        m_collections.push_back(collection);
    }
    // "a" and "b" each have three fields with the middle one off; "c" has two; later tests depend
    // on this layout.
    QCOMPARE(m_fieldDisplay, (QList<QList<bool>>{{true, false, true}, {true, false, true}, {true, false}}));

    m_sampleServer = std::make_unique<ServerThread>();
    const QString sample = m_sampleServer->baseUrl();
    auto rarebooks = std::make_shared<ContentCollection>(WorkingFolder::instance());
    rarebooks->szURL = sample;
    rarebooks->szRootdir = QStringLiteral("/rarebooks");
    QVERIFY(rarebooks->Initialize(Inet::instance()));
    QVERIFY(rarebooks->retrieveMetadataFields());
    // Item 1 of Rare Books is the compound object (an XML document); item 2, added next, is an
    // image.
    QVERIFY(rarebooks->addItem(sample + QStringLiteral("/rarebooks/cpd/herbal.xml"),
                               sample + QStringLiteral("/rarebooks/thumbs/herbal.png"), QStringLiteral("301")));
    QVERIFY(rarebooks->addItem(sample + QStringLiteral("/rarebooks/image/book-of-hours-leaf.jpg"),
                               sample + QStringLiteral("/rarebooks/thumbs/book-of-hours-leaf.png"), QStringLiteral("303")));
    // The Expand and page chooser tests need item 1 to be a compound object with at least two
    // pages.
    QCOMPARE(rarebooks->retrieveItem(1)->returnMediaType(), QStringLiteral("XML"));
    QVERIFY(rarebooks->retrieveItem(1)->lPages >= 2);
    m_rarebooks.push_back(rarebooks);
    // Rare Books comes first so the keyboard rows open on the compound object.
    m_keyboardCollections = {rarebooks, m_collections[0], m_collections[1]};
    // Building the collections must raise no message.
    QCOMPARE(m_prompt.messages().size(), 0);
}

// Every item is shown again and every field gets its configured flag, undoing what a previous
// chooser wrote into the shared objects; items count from 1, fields from 0. Leaves of the compound
// object are not touched here.
void TestFrmWiz2::restoreChoices()
{
    for (qint32 i = 1; i <= m_rarebooks[0]->numItems(); ++i)
        m_rarebooks[0]->retrieveItem(i)->bDisplay = true;
    for (std::size_t c = 0; c < m_collections.size(); ++c) {
        for (qint32 i = 1; i <= m_collections[c]->numItems(); ++i)
            m_collections[c]->retrieveItem(i)->bDisplay = true;
        for (qint32 k = 0; k < m_collections[c]->meta->countFields; ++k)
            m_collections[c]->meta->setDisplay(k, m_fieldDisplay[qsizetype(c)][k]);
    }
}

// Also clears messages so each test sees only its own.
void TestFrmWiz2::init()
{
    restoreChoices();
    m_prompt.clear();
}

// Unloading both singletons makes the next instance() build fresh forms; the check then fails any
// test that left an unexpected message.
void TestFrmWiz2::cleanup()
{
    frmWiz2::unloadInstance();
    frmCmpdDoc::unloadInstance();
    QCOMPARE(m_prompt.messages().size(), 0);
}

// A loaded but never shown form: its defaults before SetupEx has filled it.
void TestFrmWiz2::freshForm()
{
    frmWiz2 &form = frmWiz2::instance();
    QVERIFY(frmWiz2::isLoaded());
    QCOMPARE(form.objectName(), QStringLiteral("frmWiz2"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Vellora PowerPoint Plug-in - Choose Items and Metadata"));
    QVERIFY(form.isModal());
    // The client size is the design size, converted from twips to pixels.
    QCOMPARE(form.size(), QSize(Twips::toPixels(ChooserLayout::DesignClientWidth),
                                Twips::toPixels(ChooserLayout::DesignClientHeight)));
    QVERIFY(form.cmdFinish->isDefault());
    QVERIFY(!form.cmdExpand->isEnabled());
    QVERIFY(!form.bFinish);
    QVERIFY(!form.bCancel);
    // The label text before any collection is set; firstCollectionShown checks how it changes once
    // the form is shown.
    QCOMPARE(form.lblInstructions->text(), QStringLiteral("Choose metadatafields for:\rto include in your presentation."));
    frmWiz2::unloadInstance();
    QVERIFY(!frmWiz2::isLoaded());
}

// One row per button: its object name and its caption, where "&" marks the access key.
void TestFrmWiz2::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("cmdSelectAll") << QStringLiteral("cmdSelectAll") << QStringLiteral("&Select All");
    QTest::newRow("cmdClearAll") << QStringLiteral("cmdClearAll") << QStringLiteral("C&lear All");
    QTest::newRow("cmdExpand") << QStringLiteral("cmdExpand") << QStringLiteral("&Expand");
    QTest::newRow("cmdPrev") << QStringLiteral("cmdPrev") << QStringLiteral("&Previous Collection");
    QTest::newRow("cmdNext") << QStringLiteral("cmdNext") << QStringLiteral("&Next Collection");
    QTest::newRow("cmdFinish") << QStringLiteral("cmdFinish") << QStringLiteral("&OK");
    QTest::newRow("cmdCancel") << QStringLiteral("cmdCancel") << QStringLiteral("&Cancel");
}

// Each button is found by object name, then its caption, size and fit are checked; the tab
// captions are checked in every row.
void TestFrmWiz2::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    auto *button = frmWiz2::instance().findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->size(), QSize(Twips::toPixels(ChooserLayout::ButtonWidth), Twips::toPixels(ChooserLayout::ButtonHeight)));
    // Not cut off in the toolkit's font.
    const int room = button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) - 4;
    // The "&" is removed before measuring, since it is drawn as an underline and takes no width.
    QVERIFY(QFontMetrics(button->font()).horizontalAdvance(QString(caption).remove(u'&')) <= room);
    const QTabWidget *tabs = frmWiz2::instance().tabChoose;
    QCOMPARE(tabs->tabText(0), QStringLiteral("&Items"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("&Metadata"));
}

// onTabPage marks the two lists, which live on tab pages; their places are measured from
// tabChoose, the rest from the form.
void TestFrmWiz2::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onTabPage");
    QTest::newRow("lblInstructions2") << QStringLiteral("lblInstructions2") << false;
    QTest::newRow("tabChoose") << QStringLiteral("tabChoose") << false;
    QTest::newRow("lvIcons") << QStringLiteral("lvIcons") << true;
    QTest::newRow("lbFields") << QStringLiteral("lbFields") << true;
    QTest::newRow("cmdSelectAll") << QStringLiteral("cmdSelectAll") << false;
    QTest::newRow("cmdClearAll") << QStringLiteral("cmdClearAll") << false;
    QTest::newRow("cmdExpand") << QStringLiteral("cmdExpand") << false;
    QTest::newRow("cmdPrev") << QStringLiteral("cmdPrev") << false;
    QTest::newRow("cmdNext") << QStringLiteral("cmdNext") << false;
    QTest::newRow("cmdFinish") << QStringLiteral("cmdFinish") << false;
    QTest::newRow("cmdCancel") << QStringLiteral("cmdCancel") << false;
}

// The shown form has the layout rules applied to the designed places, again
// after a change of size; the lists are measured from the tab control.
void TestFrmWiz2::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(bool, onTabPage);
    // Maps each row's name to the member of ChooserLayout::Rects that holds its rectangle, so one
    // body serves every control.
    const std::map<QString, TwipsRect ChooserLayout::Rects::*> members{
        {QStringLiteral("lblInstructions2"), &ChooserLayout::Rects::lblInstructions2},
        {QStringLiteral("tabChoose"), &ChooserLayout::Rects::tabChoose},
        {QStringLiteral("lvIcons"), &ChooserLayout::Rects::lvIcons},
        {QStringLiteral("lbFields"), &ChooserLayout::Rects::lbFields},
        {QStringLiteral("cmdSelectAll"), &ChooserLayout::Rects::cmdSelectAll},
        {QStringLiteral("cmdClearAll"), &ChooserLayout::Rects::cmdClearAll},
        {QStringLiteral("cmdExpand"), &ChooserLayout::Rects::cmdExpand},
        {QStringLiteral("cmdPrev"), &ChooserLayout::Rects::cmdPrev},
        {QStringLiteral("cmdNext"), &ChooserLayout::Rects::cmdNext},
        {QStringLiteral("cmdFinish"), &ChooserLayout::Rects::cmdFinish},
        {QStringLiteral("cmdCancel"), &ChooserLayout::Rects::cmdCancel}};
    QVERIFY(runChooser(m_collections, 1, [&](frmWiz2 &form) {
        const auto *control = form.findChild<QWidget *>(name);
        QVERIFY(control);
        const auto placeOf = [&] {
            // A control on a tab page is mapped into tabChoose's coordinates; the others use
            // geometry, relative to the form.
            return onTabPage ? QRect(control->mapTo(form.tabChoose, QPoint(0, 0)), control->size()) : control->geometry();
        };
        // The height of the tab bar, in twips, is given to every layout call as the header.
        const int header = form.tabChoose->tabBar()->height() * Twips::PerPixel;
        // Applied at least twice by now; from the second time on the list's
        // left stays where the rules moved it, so more runs change nothing.
        const auto settled = [&](const ChooserLayout::Rects &from) {
            const int w = form.width() * Twips::PerPixel;
            const int h = form.height() * Twips::PerPixel;
            // layout is applied twice to the same size, reaching the settled places the comment
            // above describes.
            return ChooserLayout::layout(w, h, ChooserLayout::layout(w, h, from, header), header);
        };
        QCOMPARE(form.size(), QSize(Twips::toPixels(ChooserLayout::DesignClientWidth),
                                    Twips::toPixels(ChooserLayout::DesignClientHeight)));
        ChooserLayout::Rects expected = settled(ChooserLayout::designRects());
        QCOMPARE(placeOf(), (expected.*members.at(name)).toPixels());

        // After growing the form by 100 by 60 pixels the expected rectangles are settled again
        // from the previous expected ones, matching a layout that works from where the controls
        // already are.
        form.resize(form.width() + 100, form.height() + 60);
        expected = settled(expected);
        QCOMPARE(placeOf(), (expected.*members.at(name)).toPixels());
    }));
}

// The first row keeps its designed place, the label made wide enough for
// the instruction of either tab and the combo's right edge unmoved.
void TestFrmWiz2::instructionRow()
{
    // Checked on the loaded form without showing it.
    frmWiz2 &form = frmWiz2::instance();
    const ChooserLayout::Rects design = ChooserLayout::designRects();
    const QRect label = form.lblInstructions->geometry();
    const QRect combo = form.cbCollection->geometry();
    QCOMPARE(label.topLeft(), design.lblInstructions.toPixels().topLeft());
    QCOMPARE(label.height(), design.lblInstructions.toPixels().height());
    // The label must be wide enough for the instruction of either tab.
    for (const QString &text : {QStringLiteral("Choose collection: "), QStringLiteral("Choose metadata fields for:")})
        QVERIFY(form.lblInstructions->fontMetrics().horizontalAdvance(text) < label.width());
    // The combo starts to the right of the label, so the widened label cannot overlap it.
    QVERIFY(combo.left() > label.right());
    QCOMPARE(combo.right(), design.cbCollection.toPixels().right());
    QCOMPARE(combo.top(), design.cbCollection.toPixels().top());
}

void TestFrmWiz2::selectButtonsInFrontOfTabs()
{
    // Qt paints later siblings over earlier ones, so a larger index among the form's children
    // means the buttons are drawn in front of the tab control.
    QVERIFY(runChooser(m_collections, 1, [&](frmWiz2 &form) {
        const QObjectList children = form.children();
        const qsizetype tabs = children.indexOf(form.tabChoose);
        QVERIFY(children.indexOf(form.cmdSelectAll) > tabs);
        QVERIFY(children.indexOf(form.cmdClearAll) > tabs);
        QVERIFY(form.cmdSelectAll->isVisible());
        // The view chooser lies below the list, right of the two buttons,
        // inside the list's width and the page.
        const QRect view(form.cbView->mapTo(&form, QPoint(0, 0)), form.cbView->size());
        const QRect list(form.lvIcons->mapTo(&form, QPoint(0, 0)), form.lvIcons->size());
        QVERIFY(!view.intersects(form.cmdClearAll->geometry()));
        QVERIFY(!view.intersects(form.cmdSelectAll->geometry()));
        QCOMPARE(view.right(), list.right());
        QVERIFY(view.top() > list.bottom());
        const QWidget *page = form.tabChoose->widget(0);
        QVERIFY(view.bottom() <= QRect(page->mapTo(&form, QPoint(0, 0)), page->size()).bottom());
        QVERIFY(form.cmdSelectAll->geometry().top() > list.bottom());
    }));
}

void TestFrmWiz2::tabOrder()
{
    frmWiz2 &form = frmWiz2::instance();
    const QList<QWidget *> expected{form.cbCollection, form.tabChoose, form.lvIcons, form.cbView, form.lbFields,
                                    form.cmdSelectAll, form.cmdClearAll, form.cmdExpand, form.cmdPrev, form.cmdNext,
                                    form.cmdFinish, form.cmdCancel};
    QList<QWidget *> chain;
    // The walk starts after cbCollection and keeps only the listed controls, stopping when the
    // chain comes back to cbCollection or once 40 are collected, so a broken chain cannot loop
    // forever.
    for (QWidget *w = form.cbCollection->nextInFocusChain(); chain.size() < 40 && w != form.cbCollection; w = w->nextInFocusChain()) {
        if (expected.contains(w))
            chain << w;
    }
    // The collected order must equal the expected list without its first entry, cbCollection,
    // where the walk began.
    QCOMPARE(chain, expected.mid(1));
}

void TestFrmWiz2::accessKeys_data()
{
    // key is pressed with Alt; "pressed" names the button expected to fire, or "tab 1" when the
    // Metadata tab should become current with no button pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // a button, or the tab made current
    QTest::newRow("Alt+S") << int(Qt::Key_S) << QStringLiteral("cmdSelectAll");
    QTest::newRow("Alt+L") << int(Qt::Key_L) << QStringLiteral("cmdClearAll");
    QTest::newRow("Alt+N") << int(Qt::Key_N) << QStringLiteral("cmdNext");
    QTest::newRow("Alt+O") << int(Qt::Key_O) << QStringLiteral("cmdFinish");
    QTest::newRow("Alt+C") << int(Qt::Key_C) << QStringLiteral("cmdCancel");
    QTest::newRow("Alt+M") << int(Qt::Key_M) << QStringLiteral("tab 1");
}

// Access keys press their button (the click follows on a timer of the
// toolkit's, so the press is what is checked); disabled buttons take none.
void TestFrmWiz2::accessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QStringList pressedButtons;
    int tab = -1;
    // Three collections, so Next Collection is enabled on the first one.
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        QStringList log;
        const QList<QPushButton *> buttons{form.cmdSelectAll, form.cmdClearAll, form.cmdExpand, form.cmdPrev,
                                           form.cmdNext, form.cmdFinish, form.cmdCancel};
        for (QPushButton *button : buttons)
            connect(button, &QPushButton::pressed, this, [&log, button] { log << button->objectName(); });
        // The key goes to the window rather than a widget, so it takes the same route as a key
        // typed by a user.
        QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::AltModifier);
        pressedButtons = log;
        tab = form.tabChoose->currentIndex();
        // The connections capture log, which ends with this lambda, so they are removed before it
        // goes.
        for (QPushButton *button : buttons)
            disconnect(button, &QPushButton::pressed, this, nullptr);
    }));
    // A tab row expects no button pressed and the Metadata tab current; any other row exactly its
    // button with the Items tab kept.
    if (pressed.startsWith(u"tab")) {
        QCOMPARE(pressedButtons, QStringList());
        QCOMPARE(tab, 1);
    } else {
        QCOMPARE(pressedButtons, QStringList{pressed});
        QCOMPARE(tab, 0);
    }
}

void TestFrmWiz2::firstCollectionShown()
{
    // Opens on Alpha with three items; the checks inside run before runChooser presses Cancel.
    const bool shown = runChooser(m_collections, 3, [&](frmWiz2 &form) {
        QCOMPARE(form.cbCollection->count(), 3);
        QCOMPARE(form.cbCollection->itemText(1), QStringLiteral("Beta"));
        QCOMPARE(form.cbCollection->currentIndex(), 0);
        QCOMPARE(form.tabChoose->currentIndex(), 0);
        QCOMPARE(form.lblInstructions->text(), QStringLiteral("Choose collection: "));
        QCOMPARE(form.lblInstructions2->text(), QStringLiteral("Checked items will be imported into your presentation."));
        QVERIFY(form.lvIcons->isVisible());
        QVERIFY(form.lvIcons->isReportView());
        QCOMPARE(form.cbView->currentText(), QStringLiteral("Images and Metadata"));
        QCOMPARE(form.cbView->itemText(1), QStringLiteral("Images Only"));
        QCOMPARE(form.lvIcons->count(), 3);
        // Column 0 holds the icon and is 180 pixels wide.
        QCOMPARE(form.lvIcons->columnWidth(0), 180);
        // Record 3 of alias "a": Title "T a3" in column 1; Notes is unticked, so column 2 holds
        // Creator, "C a3".
        QCOMPARE(form.lvIcons->cellText(2, 1), QStringLiteral("T a3"));
        QCOMPARE(form.lvIcons->cellText(2, 2), QStringLiteral("C a3"));
        QCOMPARE(entryChecks(form.lvIcons), (QList<bool>{true, true, true}));
        QCOMPARE(form.lbFields->count(), 3);
        QCOMPARE(form.lbFields->item(1)->text(), QStringLiteral("Notes"));
        QCOMPARE(fieldTicks(form.lbFields), (QList<bool>{true, false, true}));

        // Switching to the Metadata tab changes both instruction labels and hides the item list.
        form.tabChoose->setCurrentIndex(1);
        QVERIFY(form.lbFields->isVisible());
        QVERIFY(!form.lvIcons->isVisible());
        QVERIFY(form.cmdSelectAll->isVisible());
        QCOMPARE(form.lblInstructions->text(), QStringLiteral("Choose metadata fields for:"));
        QCOMPARE(form.lblInstructions2->text(), QStringLiteral("Checked fields will be imported into your presentation."));
        QCOMPARE(form.lbFields->currentRow(), 0);
    });
    // whileShown did not close the form, so runChooser's Cancel did, and bCancel is set.
    QVERIFY(shown);
    QVERIFY(frmWiz2::instance().bCancel);
    QVERIFY(!frmWiz2::instance().bFinish);
}

void TestFrmWiz2::prevNextEnabling_data()
{
    // count collections are offered; presses are "next", "prev" or "pick <n>"; shown is the index
    // expected on the combo afterwards with the states of both buttons.
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("prevEnabled");
    QTest::addColumn<bool>("nextEnabled");
    QTest::newRow("one collection") << 1 << QStringList{} << 0 << false << false;
    QTest::newRow("three, first") << 3 << QStringList{} << 0 << false << true;
    QTest::newRow("three, second") << 3 << QStringList{QStringLiteral("next")} << 1 << true << true;
    QTest::newRow("three, last") << 3 << QStringList{QStringLiteral("next"), QStringLiteral("next")} << 2 << true << false;
    QTest::newRow("three, back to first")
        << 3 << QStringList{QStringLiteral("next"), QStringLiteral("prev")} << 0 << false << true;
    QTest::newRow("three, last picked") << 3 << QStringList{QStringLiteral("pick 2")} << 2 << true << false;
    QTest::newRow("three, second picked from last")
        << 3 << QStringList{QStringLiteral("pick 2"), QStringLiteral("pick 1")} << 1 << true << true;
}

void TestFrmWiz2::prevNextEnabling()
{
    QFETCH(int, count);
    QFETCH(QStringList, presses);
    QFETCH(int, shown);
    QFETCH(bool, prevEnabled);
    QFETCH(bool, nextEnabled);
    QVERIFY(runChooser(m_collections, count, [&](frmWiz2 &form) {
        for (const QString &press : presses) {
            if (press == u"next")
                QTest::mouseClick(form.cmdNext, Qt::LeftButton);
            else if (press == u"prev")
                QTest::mouseClick(form.cmdPrev, Qt::LeftButton);
            else
                userPick(form, press.back().digitValue());
        }
        QCOMPARE(form.cbCollection->currentIndex(), shown);
        // The list holds the shown collection's items: 3, 2 or 1.
        QCOMPARE(form.lvIcons->count(), m_collections[std::size_t(shown)]->numItems());
        // The first entry's title names the alias: shown 1 gives 'a' + 1 = 'b', so "T b1".
        QCOMPARE(form.lvIcons->cellText(0, 1), QStringLiteral("T ") + QChar(u'a' + shown) + u'1');
        QCOMPARE(form.cmdPrev->isEnabled(), prevEnabled);
        QCOMPARE(form.cmdNext->isEnabled(), nextEnabled);
        // These collections hold only the image items added in initTestCase, so Expand stays off.
        QVERIFY(!form.cmdExpand->isEnabled());
    }));
}

// Entries are told apart by name: a second "Alpha" cannot be reached by the combo.
void TestFrmWiz2::sameNameKeepsShownCollection()
{
    // Alpha is entries 0 and 1 of the combo, Beta entry 2.
    const CollectionArray twins{m_collections[0], m_collections[0], m_collections[1]};
    const std::shared_ptr<ContentCollection> &alpha = m_collections[0];
    QVERIFY(runChooser(twins, 3, [&](frmWiz2 &form) {
        userCheck(form, 0, false);
        userPick(form, 1);
        // The combo moves to entry 1 but the form treats it as the collection already shown.
        QCOMPARE(form.cbCollection->currentIndex(), 1);
        QCOMPARE(entryChecks(form.lvIcons), (QList<bool>{false, true, true})); // the list was kept, not reloaded
        QVERIFY(alpha->retrieveItem(1)->bDisplay); // nothing saved
        // Previous Collection stays disabled, as on the first collection.
        QVERIFY(!form.cmdPrev->isEnabled());
    }));
}

void TestFrmWiz2::choicesOnLeaving_data()
{
    // "leaving" names how the choices are left; saved tells whether they reach the collection
    // objects; the flags are what the form holds afterwards.
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("bFinish");
    QTest::addColumn<bool>("bCancel");
    QTest::newRow("next collection, then cancel") << QStringLiteral("next") << true << false << true;
    QTest::newRow("collection picked, then cancel") << QStringLiteral("pick") << true << false << true;
    QTest::newRow("return to items, then cancel") << QStringLiteral("items tab") << true << false << true;
    QTest::newRow("OK") << QStringLiteral("ok") << true << true << false;
    QTest::newRow("Cancel") << QStringLiteral("cancel") << false << false << true;
    QTest::newRow("Enter") << QStringLiteral("enter") << true << true << false;
    QTest::newRow("Esc") << QStringLiteral("esc") << false << false << true;
    // The close box leaves both flags unset.
    QTest::newRow("close box") << QStringLiteral("close") << false << false << false;
}

// Item 2 unticked on "&Items" and field 0 unticked on "&Metadata" reach the
// objects at a collection change, a return to "&Items" and OK, never at Cancel.
void TestFrmWiz2::choicesOnLeaving()
{
    QFETCH(QString, leaving);
    QFETCH(bool, saved);
    QFETCH(bool, bFinish);
    QFETCH(bool, bCancel);
    const std::shared_ptr<ContentCollection> &alpha = m_collections[0];
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        // Entry 1 is item 2, since entries count from 0 and items from 1.
        userCheck(form, 1, false);
        form.tabChoose->setCurrentIndex(1);
        userTick(form, 0, false);
        // Nothing is written while the choices live in the controls.
        QVERIFY(alpha->retrieveItem(2)->bDisplay);
        QVERIFY(alpha->meta->returnDisplay(0));
        if (leaving == u"next") {
            QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        } else if (leaving == u"pick") {
            userPick(form, 2);
        } else if (leaving == u"items tab") {
            form.tabChoose->setCurrentIndex(0);
        } else if (leaving == u"ok") {
            QTest::mouseClick(form.cmdFinish, Qt::LeftButton);
        } else if (leaving == u"cancel") {
            QTest::mouseClick(form.cmdCancel, Qt::LeftButton);
        } else if (leaving == u"enter") {
            // Return reaches cmdFinish, the default button.
            QTest::keyClick(&form, Qt::Key_Return);
        } else if (leaving == u"esc") {
            QTest::keyClick(&form, Qt::Key_Escape);
        } else {
            // close() closes the form as the close box does.
            form.close();
        }
    }));
    // In the rows that leave without closing, the save happens before runChooser's Cancel, and
    // that Cancel does not undo it.
    QCOMPARE(alpha->retrieveItem(2)->bDisplay, !saved);
    QCOMPARE(alpha->meta->returnDisplay(0), !saved);
    // Choices the user did not touch keep their configured values.
    QVERIFY(alpha->retrieveItem(1)->bDisplay);
    QVERIFY(!alpha->meta->returnDisplay(1));
    QVERIFY(alpha->meta->returnDisplay(2));
    QCOMPARE(frmWiz2::instance().bFinish, bFinish);
    QCOMPARE(frmWiz2::instance().bCancel, bCancel);
    QVERIFY(!frmWiz2::instance().isVisible());
}

// Choices saved when a collection was left are shown on return, and a later
// chooser starts from what the objects hold.
void TestFrmWiz2::revisitShowsSavedChoices()
{
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        // Item 3 is unchecked and the Notes field ticked on Alpha, then Next saves both and moves
        // to Beta.
        userCheck(form, 2, false);
        form.tabChoose->setCurrentIndex(1);
        userTick(form, 1, true);
        QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        userCheck(form, 0, false);
        // Going back with Previous saves Beta's unticked first item as well.
        QTest::mouseClick(form.cmdPrev, Qt::LeftButton);
        // The Metadata tab stays current across the change of collection.
        QCOMPARE(form.tabChoose->currentIndex(), 1);
        QCOMPARE(fieldTicks(form.lbFields), (QList<bool>{true, true, true}));
        form.tabChoose->setCurrentIndex(0);
        QCOMPARE(entryChecks(form.lvIcons), (QList<bool>{true, true, false}));
        // All three fields are ticked, so the report shows Icon, Title, Notes and Creator.
        QCOMPARE(form.lvIcons->columns().size(), 4);
        QTest::mouseClick(form.cmdFinish, Qt::LeftButton);
    }));
    QVERIFY(!m_collections[1]->retrieveItem(1)->bDisplay); // saved when Beta was left
    // A new form builds its controls from the objects, which hold the choices saved above.
    frmWiz2::unloadInstance();
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        QCOMPARE(entryChecks(form.lvIcons), (QList<bool>{true, true, false}));
        QCOMPARE(fieldTicks(form.lbFields), (QList<bool>{true, true, true}));
    }));
}

void TestFrmWiz2::reportColumnsFollowTicks_data()
{
    // ticks for Alpha's three fields; columns the report headers expected after returning to
    // Items; firstEntry the cells of entry 0, where the icon column has no text.
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("firstEntry");
    QTest::newRow("as configured") << QList<bool>{true, false, true}
                                   << QStringList{QStringLiteral("Icon"), QStringLiteral("Title"), QStringLiteral("Creator")}
                                   << QStringList{QString(), QStringLiteral("T a1"), QStringLiteral("C a1")};
    QTest::newRow("all") << QList<bool>{true, true, true}
                         << QStringList{QStringLiteral("Icon"), QStringLiteral("Title"), QStringLiteral("Notes"),
                                        QStringLiteral("Creator")}
                         << QStringList{QString(), QStringLiteral("T a1"), QStringLiteral("N a1"), QStringLiteral("C a1")};
    QTest::newRow("notes only") << QList<bool>{false, true, false}
                                << QStringList{QStringLiteral("Icon"), QStringLiteral("Notes")}
                                << QStringList{QString(), QStringLiteral("N a1")};
    QTest::newRow("none") << QList<bool>{false, false, false} << QStringList{QStringLiteral("Icon")}
                          << QStringList{QString()};
}

void TestFrmWiz2::reportColumnsFollowTicks()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, firstEntry);
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        // Ticks are set on the Metadata tab; returning to Items applies them to the report.
        form.tabChoose->setCurrentIndex(1);
        for (int k = 0; k < ticks.size(); ++k)
            userTick(form, k, ticks[k]);
        form.tabChoose->setCurrentIndex(0);
        QCOMPARE(form.lvIcons->columns(), columns);
        // The icon column keeps its width whatever fields are shown.
        QCOMPARE(form.lvIcons->columnWidth(0), 180);
        QStringList cells;
        for (int c = 0; c < columns.size(); ++c)
            cells << form.lvIcons->cellText(0, c);
        QCOMPARE(cells, firstEntry);
    }));
}

void TestFrmWiz2::viewChoice_data()
{
    // entry is the combo entry picked; -1 means text is typed into the view combo's edit field
    // instead.
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("report");
    QTest::newRow("Images Only") << 1 << false;
    QTest::newRow("Images and Metadata") << 0 << true;
    QTest::newRow("text typed over Images Only") << -1 << true;
}

void TestFrmWiz2::viewChoice()
{
    QFETCH(int, entry);
    QFETCH(bool, report);
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        if (entry < 0) {
            // Typing into an editable combo could add an entry; the count check shows it does not,
            // and in this row the list shows the report view.
            form.cbView->setCurrentIndex(1);
            QTest::keyClicks(form.cbView->lineEdit(), QStringLiteral("Images"));
            QCOMPARE(form.cbView->count(), 2); // typing adds no entry
        } else {
            // The other entry is picked first so that picking entry is a real change of index and
            // the chooser reacts to it.
            form.cbView->setCurrentIndex(1 - entry);
            form.cbView->setCurrentIndex(entry);
        }
        QCOMPARE(form.lvIcons->isReportView(), report);
        // Only one of the two views is visible at a time.
        QCOMPARE(form.lvIcons->reportView()->isVisible(), report);
        QCOMPARE(form.lvIcons->iconView()->isVisible(), !report);
        QCOMPARE(form.lvIcons->count(), 3);
    }));
}

void TestFrmWiz2::selectAndClearAll_data()
{
    // tab is where the button is clicked; checks and ticks are what both lists show afterwards and
    // what the objects hold after OK.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<bool>>("checks");
    QTest::addColumn<QList<bool>>("ticks");
    // Entry 0 stays unchecked when the Metadata tab's buttons are used, because item 1 is unticked
    // before the chooser opens.
    QTest::newRow("items, clear") << 0 << QStringLiteral("clear") << QList<bool>{false, false, false}
                                  << QList<bool>{true, false, true};
    QTest::newRow("items, select") << 0 << QStringLiteral("select") << QList<bool>{true, true, true}
                                   << QList<bool>{true, false, true};
    QTest::newRow("fields, clear") << 1 << QStringLiteral("clear") << QList<bool>{false, true, true}
                                   << QList<bool>{false, false, false};
    QTest::newRow("fields, select") << 1 << QStringLiteral("select") << QList<bool>{false, true, true}
                                    << QList<bool>{true, true, true};
}

// Each button acts on its own tab only and writes nothing until OK.
void TestFrmWiz2::selectAndClearAll()
{
    QFETCH(int, tab);
    QFETCH(QString, button);
    QFETCH(QList<bool>, checks);
    QFETCH(QList<bool>, ticks);
    // Set before the chooser opens so the untouched list shows a mixed state; init restores it for
    // the next test.
    m_collections[0]->retrieveItem(1)->bDisplay = false;
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        form.tabChoose->setCurrentIndex(tab);
        QTest::mouseClick(button == u"clear" ? form.cmdClearAll : form.cmdSelectAll, Qt::LeftButton);
        QCOMPARE(entryChecks(form.lvIcons), checks);
        QCOMPARE(fieldTicks(form.lbFields), ticks);
        // Either button leaves row 0 of the field list current.
        QCOMPARE(form.lbFields->currentRow(), 0);
        // Nothing is written to the objects while the chooser is open.
        QVERIFY(!m_collections[0]->retrieveItem(1)->bDisplay);
        QVERIFY(m_collections[0]->retrieveItem(2)->bDisplay);
        QTest::mouseClick(form.cmdFinish, Qt::LeftButton);
    }));
    // After OK the objects hold exactly what the controls showed.
    QList<bool> written;
    for (qint32 i = 1; i <= 3; ++i)
        written << m_collections[0]->retrieveItem(i)->bDisplay;
    QCOMPARE(written, checks);
    QList<bool> shown;
    for (qint32 k = 0; k < 3; ++k)
        shown << m_collections[0]->meta->returnDisplay(k);
    QCOMPARE(shown, ticks);
}

void TestFrmWiz2::expandFollowsCurrentEntry_data()
{
    // Actions are "check <n>", "click <n>", "select all", "images only", "type view" or "metadata
    // tab"; enabled and current are the Expand state and the list's current entry after them.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("current");
    QTest::newRow("compound object's box unticked") << QStringList{QStringLiteral("check 0")} << true << 0;
    QTest::newRow("image's box unticked") << QStringList{QStringLiteral("check 1")} << false << 1;
    QTest::newRow("image's box after the compound object's")
        << QStringList{QStringLiteral("check 0"), QStringLiteral("check 1")} << false << 1;
    QTest::newRow("compound object clicked") << QStringList{QStringLiteral("click 0")} << true << 0;
    QTest::newRow("image clicked after the compound object")
        << QStringList{QStringLiteral("click 0"), QStringLiteral("click 1")} << false << 1;
    // Select All keeps entry 0 current but turns Expand off.
    QTest::newRow("Select All after the compound object")
        << QStringList{QStringLiteral("check 0"), QStringLiteral("select all")} << false << 0;
    QTest::newRow("Images Only after the compound object")
        << QStringList{QStringLiteral("click 0"), QStringLiteral("images only")} << true << 0;
    QTest::newRow("Metadata tab after the compound object")
        << QStringList{QStringLiteral("click 0"), QStringLiteral("metadata tab")} << false << 0;
    QTest::newRow("text typed into the view box after the compound object")
        << QStringList{QStringLiteral("click 0"), QStringLiteral("type view")} << false << 0;
}

void TestFrmWiz2::expandFollowsCurrentEntry()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, enabled);
    QFETCH(int, current);
    // Rare Books alone: entry 0 is the compound object, entry 1 the image.
    QVERIFY(runChooser(m_rarebooks, 1, [&](frmWiz2 &form) {
        // The list has the focus and its first entry, the compound object, is
        // current; the rows start from the image.
        QVERIFY(form.cmdExpand->isEnabled());
        // Moving to the image turns Expand off, so every row starts with Expand off and the image
        // current.
        form.lvIcons->setCurrentEntry(1);
        QVERIFY(!form.cmdExpand->isEnabled());
        for (const QString &action : actions) {
            // For actions that end in a letter digitValue gives -1, and those actions do not use
            // it.
            const int entry = action.back().digitValue();
            if (action.startsWith(u"check")) {
                userCheck(form, entry, false);
            } else if (action.startsWith(u"click")) {
                // The click lands on the text column, column 1, away from the check box in column
                // 0.
                QTreeView *view = form.lvIcons->reportView();
                const QRect cell = view->visualRect(view->model()->index(entry, 1));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (action == u"select all") {
                QTest::mouseClick(form.cmdSelectAll, Qt::LeftButton);
            } else if (action == u"images only") {
                form.cbView->setCurrentIndex(1);
            } else if (action == u"type view") {
                QTest::keyClicks(form.cbView->lineEdit(), QStringLiteral("x"));
            } else {
                form.tabChoose->setCurrentIndex(1);
            }
        }
        QCOMPARE(form.cmdExpand->isEnabled(), enabled);
        QCOMPARE(form.lvIcons->currentEntry(), current);
    }));
    m_rarebooks[0]->retrieveItem(1)->bDisplay = true;
    m_rarebooks[0]->retrieveItem(2)->bDisplay = true;
}

void TestFrmWiz2::expandOpensPageChooser_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Expand") << QStringLiteral("button") << 0 << true;
    QTest::newRow("double click on the compound object") << QStringLiteral("double click") << 0 << true;
    QTest::newRow("double click on an image") << QStringLiteral("double click") << 1 << false;
}

// The page chooser writes the pages; the compound object's own check stays.
void TestFrmWiz2::expandOpensPageChooser()
{
    QFETCH(QString, how);
    QFETCH(int, entry);
    QFETCH(bool, opens);
    // herbal is item 1, shown as entry 0.
    const std::shared_ptr<Item> herbal = m_rarebooks[0]->retrieveItem(1);
    // Leaf 1 starts shown, so a page chooser that unticks it leaves a trace.
    herbal->returnLeaf(1)->bDisplay = true;
    std::shared_ptr<Item> opened;
    QVERIFY(runChooser(m_rarebooks, 1, [&](frmWiz2 &form) {
        // Fires inside the modal loop of the page chooser, if one opens: it records the compound
        // object offered, unticks list row 1 and presses OK.
        QTimer pageChooser;
        pageChooser.setSingleShot(true);
        QObject::connect(&pageChooser, &QTimer::timeout, [&] {
            auto *pages = qobject_cast<frmCmpdDoc *>(QApplication::activeModalWidget());
            if (!pages)
                return;
            opened = pages->itemCmpd;
            // Unticking row 1 is expected to write leaf 1's bDisplay false, as checked after the
            // run.
            pages->lbCmpd->item(1)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(pages->cmdOK, Qt::LeftButton);
        });
        pageChooser.start(0);
        QTreeView *view = form.lvIcons->reportView();
        const QRect cell = view->visualRect(view->model()->index(entry, 1));
        if (how == u"button") {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseClick(form.cmdExpand, Qt::LeftButton);
        } else {
            // A widget gets only the double-click event from QTest: the
            // first click of the pair comes first.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Lets the zero timer fire; if no page chooser opened, its callback finds no frmCmpdDoc
        // and returns.
        QCoreApplication::processEvents(); // a page chooser that did not open lets the timer go by
        QVERIFY(form.isVisible());
        // The page chooser leaves both entries of the item list ticked.
        QCOMPARE(entryChecks(form.lvIcons), (QList<bool>{true, true}));
    }));
    // Opened only for the compound object, and then with herbal itself.
    QCOMPARE(opened == herbal, opens);
    QCOMPARE(bool(opened), opens);
    QCOMPARE(herbal->returnLeaf(1)->bDisplay, !opens);
    QVERIFY(herbal->bDisplay);
    // The page chooser is unloaded once it closes.
    QVERIFY(!frmCmpdDoc::isLoaded());
    // restoreChoices does not touch leaves, so leaf 1 is ticked again here for later tests.
    herbal->returnLeaf(1)->bDisplay = true;
}

void TestFrmWiz2::keyboard_data()
{
    // Steps (see KeySteps): "focus <control>", a key pressed on the window,
    // "click text <n>" (a click on entry n's text) or "type <text>" (into the
    // focused control).
    QTest::addColumn<QStringList>("steps");
    // The state expected once the steps are done, in chooserState's words.
    QTest::addColumn<QString>("state");       // see chooserState
    QTest::addColumn<QString>("pageChooser"); // the compound object whose pages were offered
    // The title the compound object is expected to report when its pages are offered.
    const QString herbal = QStringLiteral("Herbarium of \u00c6r\u00f8sk\u00f8bing");
    // pages defaults to empty, meaning no page chooser should open.
    const auto row = [](const char *name, const char *steps, const char *state, const QString &pages = {}) {
        QTest::newRow(name) << KeySteps::split(steps) << QString::fromUtf8(state) << pages;
    };
    // "items 11": both Rare Books entries are ticked.
    row("opening: the focus on the list, its first entry current", "",
        "Rare Books: items 11, current 0; Expand on; report; focus lvIcons");

    row("Enter on the list runs OK", "Return", "closed with OK");
    row("keypad Enter on the list runs OK", "Enter", "closed with OK");
    row("Enter on the collection box runs OK", "focus cbCollection, Return", "closed with OK");
    row("Enter on the view box runs OK", "focus cbView, Return", "closed with OK");
    row("Enter on OK", "focus cmdFinish, Return", "closed with OK");
    row("Enter on Cancel", "focus cmdCancel, Return", "closed with Cancel");
    row("keypad Enter on Cancel", "focus cmdCancel, Enter", "closed with Cancel");
    row("Esc", "Esc", "closed with Cancel");
    row("Esc on a button", "focus cmdNext, Esc", "closed with Cancel");
    // After a change of collection no entry is current and Expand is off.
    row("Enter on Next Collection", "focus cmdNext, Return",
        "Alpha: items 111, current -1; Expand off; report; focus cmdNext");
    // Previous Collection is disabled on the first collection: the focus moves on.
    row("Enter on Previous Collection", "focus cmdNext, Return, focus cmdPrev, Return",
        "Rare Books: items 11, current -1; Expand off; report; focus cmdNext");
    // Clear All keeps entry 0 current but turns Expand off, as Select All does in
    // expandFollowsCurrentEntry.
    row("Enter on Clear All", "focus cmdClearAll, Return",
        "Rare Books: items 00, current 0; Expand off; report; focus cmdClearAll");
    // Space first unticks entry 0 so Select All has something to tick again.
    row("Enter on Select All", "Space, focus cmdSelectAll, Return",
        "Rare Books: items 11, current 0; Expand off; report; focus cmdSelectAll");
    // Enter on Expand opens the page chooser for the compound object; after Esc the chooser is
    // back with Expand still on.
    row("Enter on Expand", "focus cmdExpand, Return",
        "Rare Books: items 11, current 0; Expand on; report; focus cmdExpand", herbal);

    // Space toggles the current entry: entry 0 goes off, giving "01".
    row("Space ticks the current entry off", "Space",
        "Rare Books: items 01, current 0; Expand on; report; focus lvIcons");
    row("Space twice", "Space, Space", "Rare Books: items 11, current 0; Expand on; report; focus lvIcons");
    // The click makes entry 1 current, so Space unticks the image: "10".
    row("Space after a click on an entry's text", "click text 1, Space",
        "Rare Books: items 10, current 1; Expand off; report; focus lvIcons");
    row("Down onto the image", "Down", "Rare Books: items 11, current 1; Expand off; report; focus lvIcons");
    row("Down and Up back to the compound object", "Down, Up",
        "Rare Books: items 11, current 0; Expand on; report; focus lvIcons");
    row("End", "End", "Rare Books: items 11, current 1; Expand off; report; focus lvIcons");
    row("End, then Home", "End, Home", "Rare Books: items 11, current 0; Expand on; report; focus lvIcons");
    row("Space on the image", "Down, Space", "Rare Books: items 10, current 1; Expand off; report; focus lvIcons");

    // Down on the closed combo moves to its next entry, Images Only, which switches the list to
    // icons.
    row("Images Only by an arrow key", "focus cbView, Down",
        "Rare Books: items 11, current 0; Expand on; icons; focus cbView");
    row("text typed over Images Only", "focus cbView, Down, type x",
        "Rare Books: items 11, current 0; Expand off; report; focus cbView");
    // Alt+Down opens the combo's list and Return picks its highlighted entry.
    row("Images Only re-picked from the list after typed text",
        "focus cbView, Down, type x, Alt+Down, Return",
        "Rare Books: items 11, current 0; Expand off; icons; focus cbView");
    row("Images and Metadata re-picked from the list after typed text",
        "focus cbView, type x, Alt+Down, Return",
        "Rare Books: items 11, current 0; Expand off; report; focus cbView");

    // Alt+M opens Metadata, whose row 0 is current; Space unticks it, so the first of Rare Books'
    // six field bits is 0 and the rest keep their values.
    row("a field unticked on the Metadata tab", "Alt+M, focus lbFields, Space",
        "Rare Books: fields 011100; Expand off; report; focus lbFields");
}

// The chooser by keyboard alone (Rare Books, Alpha, Beta; Rare Books shows
// the compound object "herbal" and an image).
void TestFrmWiz2::keyboard()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QFETCH(QString, pageChooser);
    QString shownState;
    QString offered;
    QVERIFY(runChooser(m_keyboardCollections, 3, [&](frmWiz2 &form) {
        // A page chooser that opens is noted and left with Esc. The chooser is
        // then active again, as a window manager makes it (the offscreen
        // platform leaves no window active).
        QTimer pages;
        pages.setSingleShot(true);
        QObject::connect(&pages, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<frmCmpdDoc *>(QApplication::activeModalWidget())) {
                offered = dialog->itemCmpd->returnTitle();
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                form.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&form));
            }
        });
        for (const QString &step : steps) {
            // KeySteps::focus handles "focus <control>" steps and returns true for them; nothing
            // more is needed.
            if (KeySteps::focus(form, step)) {
            } else if (step.startsWith(u"click text ")) {
                QTreeView *view = form.lvIcons->reportView();
                const QRect cell = view->visualRect(view->model()->index(step.back().digitValue(), 1));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (step.startsWith(u"type ")) {
                // mid(5) drops "type " and types the rest into whatever has the focus.
                QTest::keyClicks(QApplication::focusWidget(), step.mid(5));
            } else {
                pages.start(0);
                KeySteps::press(form, step);
            }
            // Once the form has closed, later steps would act on a hidden form, so the run stops.
            if (!form.isVisible())
                break;
        }
        // Read inside whileShown, before runChooser's Cancel, so an open form is described as
        // open.
        shownState = chooserState(form);
    }));
    QCOMPARE(shownState, state);
    QCOMPARE(offered, pageChooser);
}

void TestFrmWiz2::noInputWhileAThumbnailIsFetched_data()
{
    // Each row is an input tried while Beta's first thumbnail is held by the server.
    QTest::addColumn<QString>("input");
    QTest::newRow("a click on Next Collection") << QStringLiteral("click Next");
    QTest::newRow("Enter on Next Collection") << QStringLiteral("Enter on Next");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("the close box") << QStringLiteral("close box");
}

// Beta's first thumbnail is downloaded again when Beta is first shown: while
// it is awaited the chooser shows the busy pointer and takes no input, so
// nothing starts another collection in the middle (or closes the form), and
// each collection shows its own thumbnails.
void TestFrmWiz2::noInputWhileAThumbnailIsFetched()
{
    QFETCH(QString, input);
    // Held for the whole test.
    const SequentialFetching sequential;
    const QString held = QStringLiteral("/b/thumb/1.png");
    // An empty icon file makes showing Beta fetch its first thumbnail again.
    m_collections[1]->retrieveItem(1)->szIconFile.clear();
    // The server keeps this request open until releaseHeld, so the callback below runs while the
    // fetch is awaited.
    m_server->server().setFault(held, Fault::hold());
    QStringList heldTargets;
    bool busy = false;
    // The connection is tied to context and goes when context is destroyed at the end of the test,
    // so later tests are not affected.
    QObject context;
    // While the request is held: note its target, check the wait cursor, try the row's input, then
    // release the request.
    connect(&m_server->server(), &SampleServer::requestHeld, &context, [&](const QString &target) {
        heldTargets << target;
        busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        frmWiz2 &form = frmWiz2::instance();
        if (input == u"click Next") {
            QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        } else if (input == u"Enter on Next") {
            form.cmdNext->setFocus(Qt::TabFocusReason);
            KeySteps::press(form, QStringLiteral("Return"));
        } else if (input == u"Esc") {
            KeySteps::press(form, QStringLiteral("Esc"));
        } else {
            form.windowHandle()->close();
        }
        m_server->server().releaseHeld();
    });
    // Beta is position 1: hues (3 + 1) * 35 = 140 and (3 + 2) * 35 = 175; Gamma's one thumbnail
    // has (6 + 1) * 35 = 245.
    const QList<QRgb> beta{thumbnailColour(1, 1).rgb(), thumbnailColour(1, 2).rgb()};
    const QList<QRgb> gamma{thumbnailColour(2, 1).rgb()};
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        // One held request only: the input did not start another collection's fetch.
        QCOMPARE(heldTargets, QStringList{held});
        QVERIFY(busy);
        // The busy pointer is gone once loading ends.
        QVERIFY(!QApplication::overrideCursor());
        // The form stayed open on Beta whatever input was tried during the fetch.
        QVERIFY(form.isVisible());
        QCOMPARE(form.cbCollection->currentIndex(), 1);
        QCOMPARE(shownThumbnails(form.lvIcons), beta);
        QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        QCOMPARE(form.cbCollection->currentIndex(), 2);
        QCOMPARE(shownThumbnails(form.lvIcons), gamma);
        // Coming back to Beta shows Beta's pictures again, not Gamma's.
        QTest::mouseClick(form.cmdPrev, Qt::LeftButton);
        QCOMPARE(form.cbCollection->currentIndex(), 1);
        QCOMPARE(shownThumbnails(form.lvIcons), beta);
    }));
    // Faults are cleared for the later tests; Beta's first item has a thumbnail file again.
    m_server->server().clearFaults();
    QVERIFY(!m_collections[1]->retrieveItem(1)->szIconFile.isEmpty());
    QCOMPARE(m_prompt.messages().size(), 0);
}

// The thumbnails of a collection are read once per loaded form: gone from
// disk after the first visit, they still show on the next; nothing is
// requested from the server meanwhile.
void TestFrmWiz2::thumbnailsReadOncePerLoad()
{
    QStringList alphaThumbnails;
    // Paths of Alpha's thumbnail files on disk, read before the chooser runs.
    for (qint32 i = 1; i <= 3; ++i)
        alphaThumbnails << m_collections[0]->retrieveItem(i)->getIcon();
    QStringList saved;
    // Clearing the log makes only requests made during this run count.
    m_server->server().clearRequestLog();
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        // Leaving Alpha first means its thumbnails have already been read when the files are
        // deleted below.
        QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        for (const QString &path : alphaThumbnails) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Each file's bytes are kept as Base64 so they can be written back at the end.
            saved << QString::fromLatin1(file.readAll().toBase64());
            file.close();
            QVERIFY(file.remove());
        }
        // Back on Alpha, and through both tabs, the list still has its icons although the files
        // are gone.
        QTest::mouseClick(form.cmdPrev, Qt::LeftButton);
        form.tabChoose->setCurrentIndex(1);
        form.tabChoose->setCurrentIndex(0);
        QCOMPARE(form.lvIcons->count(), 3);
        const QModelIndex first = form.lvIcons->reportView()->model()->index(0, 0);
        QVERIFY(!first.data(Qt::DecorationRole).value<QIcon>().isNull());
    }));
    QCOMPARE(m_server->server().requestLog(), QStringList());
    QCOMPARE(m_prompt.messages().size(), 0);
    // A new chooser reads them again, and finds them gone.
    frmWiz2::unloadInstance();
    // A new form reads the files again, finds them missing and shows no entries.
    QVERIFY(runChooser(m_collections, 1, [&](frmWiz2 &form) { QCOMPARE(form.lvIcons->count(), 0); }));
    QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("File not found Error loading Collection.")});
    m_prompt.clear();
    // Writes the saved thumbnails back for the later tests.
    for (qsizetype i = 0; i < alphaThumbnails.size(); ++i) {
        QFile file(alphaThumbnails[i]);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(saved[i].toLatin1()));
    }
}

// A thumbnail that is no picture stops the loading with the reason; the form stays usable.
void TestFrmWiz2::unreadableThumbnail()
{
    // Beta's second thumbnail file is overwritten with text; its bytes are kept in picture to be
    // written back.
    const QString path = m_collections[1]->retrieveItem(2)->getIcon();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray picture = file.readAll();
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a picture");
    file.close();
    QVERIFY(runChooser(m_collections, 3, [&](frmWiz2 &form) {
        QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        // The failure is reported once, as an error.
        QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("Invalid picture Error loading Collection.")});
        QCOMPARE(m_prompt.messages().first().title, QStringLiteral("Error"));
        // Fields filled before the item failed stay; the item list stays empty.
        QCOMPARE(form.lbFields->count(), 3); // what was filled before the failure stays
        QCOMPARE(form.lvIcons->count(), 0);
        QCOMPARE(form.cbCollection->currentIndex(), 1);
        // Next still works and moves on to Gamma with its single item.
        QTest::mouseClick(form.cmdNext, Qt::LeftButton);
        QCOMPARE(form.lvIcons->count(), 1);
        QCOMPARE(form.cbCollection->currentIndex(), 2);
    }));
    // Clears the message so cleanup passes, then writes the picture back.
    m_prompt.clear();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(picture);
}

void TestFrmWiz2::setupFailures_data()
{
    // count is what SetupEx is told; emptyEntry empties the second collection.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("emptyEntry");
    QTest::addColumn<QString>("message");
    QTest::newRow("no collection") << 0 << false << QStringLiteral("Error loading Item Chooser. Subscript out of range");
    // Four counted, three given.
    QTest::newRow("more counted than given")
        << 4 << false << QStringLiteral("Error loading Item Chooser. Subscript out of range");
    QTest::newRow("empty entry") << 2 << true
                                 << QStringLiteral("Error loading Item Chooser. Object variable or With block variable not set");
}

void TestFrmWiz2::setupFailures()
{
    QFETCH(int, count);
    QFETCH(bool, emptyEntry);
    QFETCH(QString, message);
    CollectionArray collections = m_collections;
    if (emptyEntry)
        collections[1].reset();
    // Both flags are set beforehand to show that a failed setup clears them.
    frmWiz2::instance().bCancel = true;
    frmWiz2::instance().bFinish = true;
    // No form is shown, so runChooser returns false and the empty callback never runs.
    QVERIFY(!runChooser(collections, count, [](frmWiz2 &) {}));
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QCOMPARE(m_prompt.messages().first().title, QStringLiteral("Error"));
    // The error comes with the exclamation icon.
    QCOMPARE(m_prompt.messages().first().icon, Prompt::Icon::Exclamation);
    QVERIFY(!frmWiz2::instance().bCancel);
    QVERIFY(!frmWiz2::instance().bFinish);
    m_prompt.clear();
}

void TestFrmWiz2::screenAdapter_data()
{
    // Whether the chooser is closed with OK or Cancel.
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// The screen shows a fresh chooser, keeps its flags and unloads it once closed.
void TestFrmWiz2::screenAdapter()
{
    QFETCH(bool, confirm);
    QtChooserScreen screen;
    QTimer armed;
    armed.setSingleShot(true);
    bool shown = false;
    // Like runChooser's timer, but the chooser is opened by the screen: entry 0 is unticked, then
    // OK or Cancel is clicked.
    QObject::connect(&armed, &QTimer::timeout, [&] {
        auto *form = qobject_cast<frmWiz2 *>(QApplication::activeModalWidget());
        if (!form)
            return;
        shown = true;
        userCheck(*form, 0, false);
        QTest::mouseClick(confirm ? form->cmdFinish : form->cmdCancel, Qt::LeftButton);
    });
    armed.start(0);
    screen.SetupEx(m_collections, 3);
    QVERIFY(shown);
    // The flags are read from the screen after the form is gone.
    QCOMPARE(screen.bCancel(), !confirm);
    QCOMPARE(screen.bFinish(), confirm);
    QVERIFY(!frmWiz2::isLoaded());
    // Only OK writes the unticked first item to Alpha.
    QCOMPARE(m_collections[0]->retrieveItem(1)->bDisplay, !confirm);
}

// QTEST_MAIN creates the application and runs every private slot in order; the moc include that
// follows is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestFrmWiz2)
#include "tst_frmWiz2.moc"
