#pragma once

#include "core/CollectionArray.h"

#include "wizard/FormInstance.h"

#include <QDialog>
#include <QString>
#include <QtGlobal>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

// The summary page, the wizard's last page: the server and how many chosen
// items come from each collection, the "Title" and "Metadata" options, the
// way into the item chooser (Advanced), and Finish or Cancel. One
// process-wide instance, created on first use. Finish and Cancel only hide
// the page, so its caller reads bCancel and the check boxes afterwards.
class frmWizFinal : public QDialog, public FormInstance<frmWizFinal>
{
    Q_OBJECT
public:
    // Fills the page with the caller's introduction and the collections
    // (entries 0 .. lnumTemp-1 of coltemp), shows it modally and returns
    // when Finish, Cancel, Esc or the close box has hidden it. Raises
    // Subscript out of range when lnumTemp is negative or coltemp holds
    // fewer collections, and Object not set when there is no collection 0
    // or an entry is empty; the page is not shown then.
    void setup(const QString &szSummary, const CollectionArray &coltemp, qint32 lnumTemp);

    // The summary text: the server, a line break of LF then CR, the total
    // of chosen items, then one line per collection, each ending with LF.
    QString returnSummary() const;

    // Opens the item chooser modally on the page's collections; set by
    // whoever puts the real chooser behind the page. Without it, Advanced
    // only shows the counts anew.
    std::function<void(CollectionArray &, qint32)> openChooser;

    // True when the page was left with Cancel (or Esc, or the close box),
    // false when it was left with Finish; kept after the page is hidden.
    bool bCancel = false;

    QLabel *lblInstructions;
    QTextEdit *richtxtSummary;
    QLabel *Label1;
    QCheckBox *ckMetadata;
    QCheckBox *ckTitle;
    QPushButton *cmdAdvanced;
    QPushButton *cmdFinish;
    QPushButton *cmdCancel;

protected:
    // Esc and the window's close box both come here: they mean Cancel.
    void reject() override;

private:
    friend class FormInstance<frmWizFinal>;
    explicit frmWizFinal(QWidget *parent = nullptr);
    void showSummary();
    void onAdvanced();
    void onFinish();

    CollectionArray colSummary; // entries 0 .. lNumSummary-1, then one empty slot
    qint32 lNumSummary = 0;
};
