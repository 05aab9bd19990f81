#pragma once

#include "wizard/FormInstance.h"

#include <QDialog>

#include <memory>

class Item;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// The compound object page chooser: which pages of one compound object are
// imported (each page's bDisplay) and whether the first page carries the whole
// object's description (page 0's bParentMeta). One process-wide instance,
// loaded afresh by every setup and unloaded when it closes. Only OK writes to
// the pages; Cancel, Esc and the close box write nothing.
class frmCmpdDoc : public QDialog, public FormInstance<frmCmpdDoc>
{
    Q_OBJECT
public:
    // Fills the dialog for the compound item, shows it modally and unloads it
    // once closed. An item without pages (or none at all) cannot be shown:
    // setup then returns false at once, shows nothing and leaves the dialog
    // unloaded, so the caller simply carries on.
    static bool setup(const std::shared_ptr<Item> &itemTempCmpdDoc);

    std::shared_ptr<Item> itemCmpd;

    QLabel *lblInstructions;
    QListWidget *lbCmpd; // one entry per page; a ticked entry is a selected page
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QCheckBox *ckDocMeta;
    QPushButton *cmdClearAll;
    QPushButton *cmdSelectAll;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class FormInstance<frmCmpdDoc>;
    explicit frmCmpdDoc(QWidget *parent = nullptr);
    void fillFrom(const std::shared_ptr<Item> &item);
    void setAllChecks(bool checked);
    void confirm();
};
