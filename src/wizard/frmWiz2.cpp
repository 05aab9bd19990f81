#include "wizard/frmWiz2.h"

#include "collection/ContentCollection.h"
#include "collection/Metadata.h"
#include "item/Item.h"
#include "platform/ErrorRaising.h"
#include "platform/Prompt.h"
#include "wizard/BusyForm.h"
#include "wizard/ItemListView.h"
#include "wizard/FormControls.h"
#include "wizard/Twips.h"
#include "wizard/frmCmpdDoc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <optional>

namespace {

constexpr int ItemsTab = 0;
constexpr int MetadataTab = 1;
constexpr int IconColumnPixels = 180;
// The picture errors of the toolkit the thumbnails are read with.
constexpr qint32 FileNotFound = 53;
constexpr qint32 InvalidPicture = 481;

const QString CompoundMediaType = QStringLiteral("XML");

using FormControls::makeButton;
using FormControls::named;

// The room a button leaves for its caption.
int captionRoom(const QPushButton *button)
{
    return button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) - 4;
}

int captionWidth(const QPushButton *button, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(QString(button->text()).remove(u'&'));
}

// The buttons have a fixed width; a caption wider than the toolkit's font
// allows there is set a little smaller instead of being cut off.
void fitCaption(QPushButton *button)
{
    QFont font = button->font();
    while (font.pointSizeF() > 6 && captionWidth(button, font) > captionRoom(button))
        font.setPointSizeF(font.pointSizeF() - 0.5);
    button->setFont(font);
}

QPixmap loadThumbnail(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        raiseError(FileNotFound, QStringLiteral("File not found"));
    QPixmap picture;
    if (!picture.load(path))
        raiseError(InvalidPicture, QStringLiteral("Invalid picture"));
    return picture;
}

} // namespace

frmWiz2::frmWiz2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("frmWiz2"));
    setWindowTitle(QStringLiteral("Vellora PowerPoint Plug-in - Choose Items and Metadata"));
    setModal(true);

    lblInstructions = named(new QLabel(this), "lblInstructions");
    cbCollection = named(new QComboBox(this), "cbCollection");
    lblInstructions2 = named(new QLabel(this), "lblInstructions2");

    tabChoose = named(new QTabWidget(this), "tabChoose");
    auto *itemsPage = new QWidget;
    auto *metadataPage = new QWidget;
    tabChoose->addTab(itemsPage, QStringLiteral("&Items"));
    tabChoose->addTab(metadataPage, QStringLiteral("&Metadata"));
    lvIcons = named(new ItemListView(itemsPage), "lvIcons");
    cbView = named(new QComboBox(itemsPage), "cbView");
    // Text can be typed into the view box; typed text is no entry, which
    // means the report view. Typing completes nothing and adds no entry.
    cbView->setEditable(true);
    cbView->setInsertPolicy(QComboBox::NoInsert);
    cbView->setCompleter(nullptr);
    lbFields = named(new QListWidget(metadataPage), "lbFields");

    cmdSelectAll = makeButton(this, "cmdSelectAll", QStringLiteral("&Select All"));
    cmdClearAll = makeButton(this, "cmdClearAll", QStringLiteral("C&lear All"));
    cmdExpand = makeButton(this, "cmdExpand", QStringLiteral("&Expand"));
    cmdPrev = makeButton(this, "cmdPrev", QStringLiteral("&Previous Collection"));
    cmdNext = makeButton(this, "cmdNext", QStringLiteral("&Next Collection"));
    cmdFinish = makeButton(this, "cmdFinish", QStringLiteral("&OK"));
    // The buttons are auto-default, as in every dialog: Enter on a focused
    // button presses that button, Enter elsewhere the form's default (OK).
    cmdFinish->setDefault(true);
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("&Cancel"));
    // They belong to the form but lie over the tab control's lower band.
    cmdSelectAll->raise();
    cmdClearAll->raise();
    cmdExpand->setEnabled(false);

    setTabOrder(cbCollection, tabChoose);
    setTabOrder(tabChoose, lvIcons);
    setTabOrder(lvIcons, cbView);
    setTabOrder(cbView, lbFields);
    setTabOrder(lbFields, cmdSelectAll);
    setTabOrder(cmdSelectAll, cmdClearAll);
    setTabOrder(cmdClearAll, cmdExpand);
    setTabOrder(cmdExpand, cmdPrev);
    setTabOrder(cmdPrev, cmdNext);
    setTabOrder(cmdNext, cmdFinish);
    setTabOrder(cmdFinish, cmdCancel);

    // activated: only a user's choice, never a selection the program makes.
    connect(cbCollection, &QComboBox::activated, this, [this] { collectionChanged(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { moveBy(+1); });
    connect(cmdPrev, &QPushButton::clicked, this, [this] { moveBy(-1); });
    connect(tabChoose, &QTabWidget::currentChanged, this,
            [this](int now) { tabSwitched(now == ItemsTab ? MetadataTab : ItemsTab); });
    // An entry picked again after text was typed over it changes no index:
    // only activated tells of it.
    connect(cbView, &QComboBox::currentIndexChanged, this, &frmWiz2::viewChosen);
    connect(cbView, &QComboBox::activated, this, &frmWiz2::viewChosen);
    connect(cbView->lineEdit(), &QLineEdit::textEdited, this, [this] {
        viewChosen(-1);
        cmdExpand->setEnabled(false);
    });
    connect(cmdSelectAll, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(cmdClearAll, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(lvIcons, &ItemListView::entryCheckToggled, this, [this](int entry) {
        lvIcons->setCurrentEntry(entry);
        updateExpandFor(entry);
    });
    connect(lvIcons, &ItemListView::entryClicked, this, [this] { updateExpandFor(lvIcons->currentEntry()); });
    // However the entry became current: a click, the arrow keys, Home, End.
    connect(lvIcons, &ItemListView::currentEntryChanged, this, &frmWiz2::updateExpandFor);
    connect(lvIcons, &ItemListView::entryDoubleClicked, this, [this] {
        const std::shared_ptr<Item> item = itemAt(lvIcons->currentEntry());
        if (item && item->returnMediaType() == CompoundMediaType)
            expand();
    });
    connect(cmdExpand, &QPushButton::clicked, this, &frmWiz2::expand);
    connect(cmdFinish, &QPushButton::clicked, this, &frmWiz2::finish);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWiz2::reject);

    // The load-time text; the tab switch replaces it before the form is shown.
    lblInstructions->setText(QStringLiteral("Choose metadatafields for:") + QChar(13)
                             + QStringLiteral("to include in your presentation."));

    placeInstructionRow();
    lblInstructions2->setGeometry(m_rects.lblInstructions2.toPixels());
    resize(Twips::toPixels(ChooserLayout::DesignClientWidth), Twips::toPixels(ChooserLayout::DesignClientHeight));
    applyLayout();
    for (QPushButton *button : {cmdSelectAll, cmdClearAll, cmdExpand, cmdPrev, cmdNext, cmdFinish, cmdCancel})
        fitCaption(button);
}

void frmWiz2::placeInstructionRow()
{
    // The first instruction is wider in the toolkit's font than its designed
    // place: the label takes what its longest text needs and the collection
    // combo starts after it, keeping its right edge.
    int needed = 0;
    for (const QString &text : {QStringLiteral("Choose collection: "), QStringLiteral("Choose metadata fields for:")})
        needed = std::max(needed, lblInstructions->fontMetrics().horizontalAdvance(text) + 4);
    QRect label = m_rects.lblInstructions.toPixels();
    label.setWidth(std::max(label.width(), needed));
    lblInstructions->setGeometry(label);
    QRect combo = m_rects.cbCollection.toPixels();
    combo.setLeft(std::max(combo.left(), label.right() + 1 + Twips::toPixels(45)));
    cbCollection->setGeometry(combo);
}

void frmWiz2::applyLayout()
{
    // The tab control places its header row only when it gets a resize
    // event, which an unshown form postpones: ask for it at once.
    const auto placeTabControl = [this] {
        tabChoose->setGeometry(m_rects.tabChoose.toPixels());
        QResizeEvent resized(tabChoose->size(), tabChoose->size());
        QCoreApplication::sendEvent(tabChoose, &resized);
    };
    placeTabControl();
    m_rects = ChooserLayout::layout(width() * Twips::PerPixel, height() * Twips::PerPixel, m_rects,
                                    tabChoose->tabBar()->height() * Twips::PerPixel);
    placeTabControl();

    // The lists are measured from the tab control's corner, headers included.
    const QWidget *page = tabChoose->widget(ItemsTab);
    const QPoint pageOffset = page->parentWidget()->pos() + page->pos();
    const auto onPage = [&](const TwipsRect &rect) { return rect.toPixels().translated(-pageOffset); };
    lvIcons->setGeometry(onPage(m_rects.lvIcons));
    lbFields->setGeometry(onPage(m_rects.lbFields));
    cmdSelectAll->setGeometry(m_rects.cmdSelectAll.toPixels());
    cmdClearAll->setGeometry(m_rects.cmdClearAll.toPixels());
    cmdExpand->setGeometry(m_rects.cmdExpand.toPixels());
    cmdPrev->setGeometry(m_rects.cmdPrev.toPixels());
    cmdNext->setGeometry(m_rects.cmdNext.toPixels());
    cmdFinish->setGeometry(m_rects.cmdFinish.toPixels());
    cmdCancel->setGeometry(m_rects.cmdCancel.toPixels());

    // The view chooser stays on the buttons' row, right-aligned with the
    // list, where it overlaps neither button.
    const QRect list = lvIcons->geometry();
    const QRect clearAll = cmdClearAll->geometry().translated(-tabChoose->pos() - pageOffset);
    const int viewWidth = Twips::toPixels(m_rects.cbView.width);
    const int viewLeft = std::max(list.right() + 1 - viewWidth, clearAll.right() + 1 + Twips::toPixels(40));
    // Its top is kept inside the page, which ends above the tab control's frame.
    const int pageHeight = page->parentWidget()->height();
    const int viewTop = std::min(clearAll.top(), pageHeight - clearAll.height() - 2);
    cbView->setGeometry(viewLeft, viewTop, std::max(0, list.right() + 1 - viewLeft), clearAll.height());
}

void frmWiz2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only now has the tab control placed its pages.
    applyLayout();
}

void frmWiz2::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyLayout();
}

void frmWiz2::SetupEx(const CollectionArray &tempCol, qint32 lTempNumCols)
{
    bFinish = false;
    bCancel = false;
    try {
        if (lTempNumCols < 1 || std::size_t(lTempNumCols) > tempCol.size())
            raiseSubscriptOutOfRange();
        CollectionArray collections(tempCol.begin(), tempCol.begin() + lTempNumCols);
        for (const auto &collection : collections) {
            if (!collection || !collection->meta)
                raiseObjectNotSet();
        }
        colList = std::move(collections);
        lNumCols = lTempNumCols;
        curCol.reset();
        ilIcons.assign(std::size_t(lNumCols), {});

        cbCollection->clear();
        for (const auto &collection : colList)
            cbCollection->addItem(collection->szCollectionName);
        cmdPrev->setEnabled(false);
        cmdNext->setEnabled(lNumCols > 1);

        lvIcons->setReportView(true);
        {
            const QSignalBlocker quiet(cbView);
            cbView->clear();
            cbView->addItem(QStringLiteral("Images and Metadata"));
            cbView->addItem(QStringLiteral("Images Only"));
            cbView->setCurrentIndex(0);
        }
        {
            const QSignalBlocker quiet(tabChoose);
            tabChoose->setCurrentIndex(ItemsTab);
        }
        // Sets the instruction texts and loads the first collection.
        tabSwitched(MetadataTab);
    } catch (const NumberedError &error) {
        showError(QStringLiteral("Error loading Item Chooser. ") + error.description());
        return;
    }
    // A keyboard user starts on the items: arrow keys choose, Space ticks.
    lvIcons->setFocus();
    exec();
}

void frmWiz2::loadCollection(const std::shared_ptr<ContentCollection> &tempCol, qint32 lColNum)
{
    // A thumbnail that failed while loading is downloaded here, and the
    // event loop runs meanwhile: the form takes no input until it is filled,
    // so no other collection is loaded into the middle of this one.
    std::optional<BusyForm> busy(std::in_place, *this);
    try {
        lvIcons->clear();
        lbFields->clear();
        curCol = tempCol;
        if (!curCol || !curCol->meta)
            raiseObjectNotSet();
        const Metadata &meta = *curCol->meta;

        for (qint32 k = 0; k < meta.countFields; ++k) {
            auto *entry = new QListWidgetItem(meta.returnFieldName(k), lbFields);
            entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            entry->setCheckState(meta.returnDisplay(k) ? Qt::Checked : Qt::Unchecked);
        }
        lbFields->setCurrentRow(0);

        if (lColNum < 0 || std::size_t(lColNum) >= ilIcons.size())
            raiseSubscriptOutOfRange();
        std::vector<QPixmap> &thumbnails = ilIcons[std::size_t(lColNum)];
        if (thumbnails.empty()) {
            // Kept only once complete, so a failed read is tried again on
            // the next visit instead of leaving entries without pictures.
            std::vector<QPixmap> read;
            for (qint32 i = 1; i <= curCol->numItems(); ++i)
                read.push_back(loadThumbnail(curCol->retrieveItem(i)->getIcon()));
            thumbnails = std::move(read);
        }

        const qint32 shownFields = meta.numDisplay();
        QStringList captions{QStringLiteral("Icon")};
        if (curCol->numItems() > 0) {
            const std::shared_ptr<Item> first = curCol->retrieveItem(1);
            for (qint32 j = 0; j < shownFields; ++j)
                captions << first->returnMetadataFieldDisplay(j);
        }
        lvIcons->setColumns(captions);
        lvIcons->setColumnWidth(0, IconColumnPixels);

        for (qint32 i = 1; i <= curCol->numItems(); ++i) {
            const std::shared_ptr<Item> item = curCol->retrieveItem(i);
            QStringList cells;
            for (qint32 j = 0; j < shownFields; ++j)
                cells << item->returnMetadataDisplay(j);
            lvIcons->addEntry(QIcon(thumbnails[std::size_t(i - 1)]), cells, item->bDisplay);
        }
    } catch (const NumberedError &error) {
        busy.reset();
        showError(error.description() + QStringLiteral(" Error loading Collection."));
        return;
    }
    busy.reset();
    // A selection the program makes: it never runs the collection change.
    cbCollection->setCurrentIndex(lColNum);
    update();
}

std::shared_ptr<Item> frmWiz2::itemAt(int entry) const
{
    if (!curCol || entry < 0 || entry >= lvIcons->count() || entry >= curCol->numItems())
        return nullptr;
    return curCol->retrieveItem(qint32(entry + 1));
}

void frmWiz2::saveItemChecks()
{
    if (!curCol)
        return;
    // Only entries the list holds: a load that failed part-way holds fewer.
    for (qint32 i = 1; i <= curCol->numItems() && i <= lvIcons->count(); ++i)
        curCol->retrieveItem(i)->bDisplay = lvIcons->isChecked(i - 1);
}

void frmWiz2::saveFieldChoices()
{
    if (!curCol || !curCol->meta)
        return;
    for (qint32 k = 0; k < curCol->meta->countFields && k < lbFields->count(); ++k)
        curCol->meta->setDisplay(k, lbFields->item(k)->checkState() == Qt::Checked);
}

void frmWiz2::collectionChanged()
{
    const int k = cbCollection->currentIndex();
    if (k < 0 || (curCol && cbCollection->itemText(k) == curCol->szCollectionName))
        return;
    saveItemChecks();
    saveFieldChoices();
    loadCollection(colList[std::size_t(k)], k);
    cmdPrev->setEnabled(k > 0);
    cmdNext->setEnabled(k < cbCollection->count() - 1);
    cmdExpand->setEnabled(false);
}

void frmWiz2::moveBy(int step)
{
    cmdExpand->setEnabled(false);
    const int target = cbCollection->currentIndex() + step;
    if (target < 0 || target >= cbCollection->count())
        return;
    cbCollection->setCurrentIndex(target);
    collectionChanged();
}

void frmWiz2::tabSwitched(int previousTab)
{
    cmdExpand->setEnabled(false);
    if (previousTab == MetadataTab) {
        lblInstructions->setText(QStringLiteral("Choose collection: "));
        lblInstructions2->setText(QStringLiteral("Checked items will be imported into your presentation."));
        saveItemChecks();
        saveFieldChoices();
        // Reloaded so that the report columns follow the fields just ticked.
        const int k = cbCollection->currentIndex();
        if (k >= 0 && std::size_t(k) < colList.size())
            loadCollection(colList[std::size_t(k)], k);
    } else {
        lblInstructions->setText(QStringLiteral("Choose metadata fields for:"));
        lblInstructions2->setText(QStringLiteral("Checked fields will be imported into your presentation."));
        lbFields->setCurrentRow(0);
    }
    update();
}

void frmWiz2::viewChosen(int entry)
{
    lvIcons->setReportView(entry != 1);
}

void frmWiz2::setAll(bool checked)
{
    if (tabChoose->currentIndex() == MetadataTab) {
        for (int k = 0; k < lbFields->count(); ++k) {
            if (checked)
                lbFields->setCurrentRow(k);
            lbFields->item(k)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
        if (checked)
            lbFields->setCurrentRow(0);
        return;
    }
    cmdExpand->setEnabled(false);
    for (int i = 0; i < lvIcons->count(); ++i)
        lvIcons->setChecked(i, checked);
}

void frmWiz2::updateExpandFor(int entry)
{
    const std::shared_ptr<Item> item = itemAt(entry);
    cmdExpand->setEnabled(item && item->returnMediaType() == CompoundMediaType);
}

void frmWiz2::expand()
{
    const std::shared_ptr<Item> item = itemAt(lvIcons->currentEntry());
    if (!item)
        return;
    // A compound object without pages cannot be shown; the chooser carries on.
    frmCmpdDoc::setup(item);
}

void frmWiz2::finish()
{
    saveItemChecks();
    saveFieldChoices();
    bFinish = true;
    done(Accepted);
}

void frmWiz2::closeEvent(QCloseEvent *event)
{
    // The close box leaves both flags as they are.
    m_closeBox = true;
    QDialog::closeEvent(event);
    m_closeBox = false;
}

void frmWiz2::reject()
{
    if (!m_closeBox)
        bCancel = true;
    QDialog::reject();
}
