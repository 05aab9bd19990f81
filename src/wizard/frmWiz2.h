#pragma once

#include "core/CollectionArray.h"
#include "wizard/ChooserLayout.h"

#include "wizard/FormInstance.h"

#include <QDialog>
#include <QPixmap>
#include <QtGlobal>

#include <memory>
#include <vector>

class ContentCollection;
class Item;
class ItemListView;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

// The item and metadata chooser: one collection at a time, its items as
// thumbnails with check boxes (tab "&Items") and its metadata fields as a
// list of names to tick (tab "&Metadata"). It keeps no result of its own:
// every decision goes into the items' bDisplay and the collections' field
// configurations, at a collection change, a return to "&Items" and OK.
// One process-wide instance, created on first use.
class frmWiz2 : public QDialog, public FormInstance<frmWiz2>
{
    Q_OBJECT
public:
    // Shows entries 0 .. lTempNumCols-1 of tempCol modally and returns once
    // the chooser has closed. Failing to start (no collection, fewer
    // collections than counted, an empty entry) shows "Error loading Item
    // Chooser. " with the reason and returns without showing anything.
    void SetupEx(const CollectionArray &tempCol, qint32 lTempNumCols);

    // Makes tempCol, position lColNum, the shown collection and fills both
    // tabs for it. A failure stops the filling and shows the reason followed
    // by " Error loading Collection."; the form stays usable.
    void loadCollection(const std::shared_ptr<ContentCollection> &tempCol, qint32 lColNum);

    bool bFinish = false; // left with OK
    bool bCancel = false; // left with Cancel or Esc

    QLabel *lblInstructions;
    QComboBox *cbCollection;
    QLabel *lblInstructions2;
    QTabWidget *tabChoose;
    ItemListView *lvIcons;
    QComboBox *cbView;
    QListWidget *lbFields;
    QPushButton *cmdSelectAll;
    QPushButton *cmdClearAll;
    QPushButton *cmdExpand;
    QPushButton *cmdPrev;
    QPushButton *cmdNext;
    QPushButton *cmdFinish;
    QPushButton *cmdCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    friend class FormInstance<frmWiz2>;
    explicit frmWiz2(QWidget *parent = nullptr);

    void placeInstructionRow();
    void applyLayout();
    void saveItemChecks();
    void saveFieldChoices();
    void collectionChanged();
    void moveBy(int step);
    void tabSwitched(int previousTab);
    void viewChosen(int entry);
    void setAll(bool checked);
    void updateExpandFor(int entry);
    void expand();
    void finish();
    std::shared_ptr<Item> itemAt(int entry) const;

    ChooserLayout::Rects m_rects = ChooserLayout::designRects();
    CollectionArray colList;
    std::shared_ptr<ContentCollection> curCol;
    qint32 lNumCols = 0;
    // The thumbnails of collection k, read from disk on its first visit.
    std::vector<std::vector<QPixmap>> ilIcons;
    bool m_closeBox = false;
};
