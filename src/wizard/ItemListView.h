#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>

class QListView;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;

// The chooser's list of items: one entry per item with a thumbnail and a
// check box, shown either as a report (a row per entry, the thumbnail in the
// first column and one column of text per displayed field) or as large icons.
// Both views show the same entries, so checks and the current entry survive
// a change of view. Entries are numbered from 0. Space ticks or unticks the
// current entry's check box, as a click on it does.
class ItemListView : public QWidget
{
    Q_OBJECT
public:
    explicit ItemListView(QWidget *parent = nullptr);

    // Removes every entry and every column.
    void clear();
    void setColumns(const QStringList &captions);
    QStringList columns() const;
    void setColumnWidth(int column, int pixels);
    int columnWidth(int column) const;
    void addEntry(const QIcon &icon, const QStringList &cells, bool checked);
    QString cellText(int entry, int column) const;

    int count() const;
    bool isChecked(int entry) const;
    // Changes made here are the program's own: no entryCheckToggled.
    void setChecked(int entry, bool checked);
    int currentEntry() const; // -1 when there is none
    void setCurrentEntry(int entry);

    void setReportView(bool report);
    bool isReportView() const;

    QTreeView *reportView() const { return m_report; }
    QListView *iconView() const { return m_icons; }

signals:
    // The user ticked or unticked the entry's check box.
    void entryCheckToggled(int entry);
    void entryClicked(int entry);
    void entryDoubleClicked(int entry);
    // Another entry became current, however (-1: none).
    void currentEntryChanged(int entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStandardItemModel *m_model;
    QTreeView *m_report;
    QListView *m_icons;
    QStackedLayout *m_stack;
    bool m_programChange = false;
};
