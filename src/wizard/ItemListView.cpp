/*
 * Keeps one item model under two views, a report tree and an icon list, stacked so that only one
 * shows at a time. The icon view uses the report's selection model, so both have the same current
 * entry. Column 0 of each row holds the thumbnail and the check box; the cells fill the columns
 * after it. Changes the program makes are wrapped in m_programChange, so only the user's check
 * changes reach entryCheckToggled. An event filter on both views turns a plain Space into a toggle
 * of the current entry's box.
 */
#include "wizard/ItemListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTreeView>

#include <utility>

namespace {
// Thumbnails are small; the report keeps its rows compact, the icon view
// shows them larger.
const QSize ReportIconSize(48, 36);
const QSize LargeIconSize(96, 72);
} // namespace

// m_stack is given this as its parent, so it becomes this widget's layout; the report, added to it
// first, is the view shown at the start.
ItemListView::ItemListView(QWidget *parent)
    : QWidget(parent)
    , m_model(new QStandardItemModel(this))
    , m_report(new QTreeView(this))
    , m_icons(new QListView(this))
    , m_stack(new QStackedLayout(this))
{
    m_report->setObjectName(QStringLiteral("reportView"));
    m_report->setModel(m_model);
    // Rows are flat, so no branch decoration is drawn and nothing can be expanded.
    m_report->setRootIsDecorated(false);
    m_report->setItemsExpandable(false);
    m_report->setUniformRowHeights(true);
    m_report->setIconSize(ReportIconSize);
    m_report->setSelectionMode(QAbstractItemView::SingleSelection);
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report->setAllColumnsShowFocus(true); // the current entry is a whole row
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns keep the widths set through setColumnWidth instead of the last one filling the rest
    // of the view.
    m_report->header()->setStretchLastSection(false);

    m_icons->setObjectName(QStringLiteral("iconView"));
    m_icons->setModel(m_model);
    // This must come after setModel, because a view takes only a selection model built on its own
    // model.
    m_icons->setSelectionModel(m_report->selectionModel()); // one current entry for both views
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setIconSize(LargeIconSize);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setMovement(QListView::Static);
    m_icons->setSelectionMode(QAbstractItemView::SingleSelection);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_report);
    m_stack->addWidget(m_icons);
    // The report is the current widget of the stack at this point, so focus given to this widget
    // goes to the view that is shown.
    setFocusProxy(m_report);

    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *changed) {
        // Only column 0 is checkable, so an itemChanged from any other column is not a check
        // change.
        if (!m_programChange && changed->column() == 0)
            emit entryCheckToggled(changed->row());
    });
    // Because the icon view uses this same selection model, a change of current entry made in
    // either view arrives here.
    connect(m_report->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentEntryChanged(current.isValid() ? current.row() : -1); });
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_report), static_cast<QAbstractItemView *>(m_icons)}) {
        connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { emit entryClicked(index.row()); });
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex &index) { emit entryDoubleClicked(index.row()); });
        view->installEventFilter(this);
    }
}

bool ItemListView::eventFilter(QObject *watched, QEvent *event)
{
    // The views tick a box by Space only when the current cell holds it; in
    // the report that is the first column alone.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space
        || static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    // For example, if entry 2 is current and checked, it becomes unchecked, and
    // entryCheckToggled(2) follows because m_programChange is false here.
    const int entry = currentEntry();
    if (entry >= 0)
        m_model->item(entry, 0)->setCheckState(isChecked(entry) ? Qt::Unchecked : Qt::Checked); // the user's change
    // Space is consumed even when there is no current entry, so the view never handles a plain
    // Space itself as well.
    return true;
}

void ItemListView::clear()
{
    m_programChange = true;
    // Clearing the model drops its columns and headers as well as its rows.
    m_model->clear();
    m_programChange = false;
}

void ItemListView::setColumns(const QStringList &captions)
{
    // This sets the count explicitly, so extra old columns are dropped: with 5 columns and 3
    // captions, 3 columns are left.
    m_model->setColumnCount(int(captions.size()));
    m_model->setHorizontalHeaderLabels(captions);
}

QStringList ItemListView::columns() const
{
    QStringList captions;
    for (int c = 0; c < m_model->columnCount(); ++c)
        captions << m_model->headerData(c, Qt::Horizontal).toString();
    return captions;
}

void ItemListView::setColumnWidth(int column, int pixels)
{
    // Widths apply only to the report, since the icon view has no columns.
    m_report->setColumnWidth(column, pixels);
}

int ItemListView::columnWidth(int column) const
{
    return m_report->columnWidth(column);
}

void ItemListView::addEntry(const QIcon &icon, const QStringList &cells, bool checked)
{
    QList<QStandardItem *> row;
    // The first column carries no text, only the thumbnail and the check box.
    auto *first = new QStandardItem(icon, QString());
    first->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    first->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    row << first;
    // cells[0] goes into column 1, so it sits under the second caption.
    for (const QString &cell : cells) {
        auto *item = new QStandardItem(cell);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        row << item;
    }
    // Any itemChanged raised while the row is inserted is not reported as the user's change.
    m_programChange = true;
    m_model->appendRow(row);
    m_programChange = false;
}

QString ItemListView::cellText(int entry, int column) const
{
    // item() gives null for a missing row or column, which reads as an empty string.
    const QStandardItem *item = m_model->item(entry, column);
    return item ? item->text() : QString();
}

int ItemListView::count() const
{
    return m_model->rowCount();
}

bool ItemListView::isChecked(int entry) const
{
    // entry must be an existing row.
    return m_model->item(entry, 0)->checkState() == Qt::Checked;
}

void ItemListView::setChecked(int entry, bool checked)
{
    m_programChange = true;
    m_model->item(entry, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_programChange = false;
}

int ItemListView::currentEntry() const
{
    // This is the current index of the selection model both views share, so the answer does not
    // depend on which view is shown.
    const QModelIndex current = m_report->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ItemListView::setCurrentEntry(int entry)
{
    // The whole row becomes selected, and the current-row change is reported through
    // currentEntryChanged.
    m_report->selectionModel()->setCurrentIndex(m_model->index(entry, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ItemListView::setReportView(bool report)
{
    QWidget *shown = report ? static_cast<QWidget *>(m_report) : m_icons;
    // Focus is checked before the switch, because hiding the old view takes the focus away from
    // it.
    const bool hadFocus = m_stack->currentWidget()->hasFocus();
    m_stack->setCurrentWidget(shown);
    // The focus goes to the view that is shown.
    setFocusProxy(shown);
    if (hadFocus)
        shown->setFocus();
}

bool ItemListView::isReportView() const
{
    return m_stack->currentWidget() == m_report;
}
