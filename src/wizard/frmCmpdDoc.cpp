#include "wizard/frmCmpdDoc.h"

#include "item/Item.h"
#include "wizard/FormControls.h"
#include "wizard/Twips.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 6348;
constexpr int ClientHeight = 4668;
constexpr int ButtonWidth = 1575;
constexpr int ButtonHeight = 375;
constexpr int ButtonTop = 4200;

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    QPushButton *button = FormControls::makeButton(parent, name, caption, geometry);
    // The dialog has no default button: Enter on the list confirms nothing,
    // Esc cancels. An auto-default button would make the first button after
    // the focus the default when the dialog opens, so none is (see
    // keyPressEvent for Enter on a focused button).
    button->setAutoDefault(false);
    return button;
}

} // namespace

bool frmCmpdDoc::setup(const std::shared_ptr<Item> &itemTempCmpdDoc)
{
    unloadInstance(); // every setup starts from a freshly loaded dialog
    // Page 0 carries the check box's value; without it there is nothing to
    // choose from and nothing the dialog could write.
    if (!itemTempCmpdDoc || itemTempCmpdDoc->lPages < 1 || !itemTempCmpdDoc->returnLeaf(0))
        return false;
    frmCmpdDoc &dialog = instance();
    dialog.fillFrom(itemTempCmpdDoc);
    dialog.exec();
    unloadInstance();
    return true;
}

frmCmpdDoc::frmCmpdDoc(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCmpdDoc"));
    setWindowTitle(QStringLiteral("Vellora PowerPoint Plug-in - Compound Object"));
    setModal(true);
    setFixedSize(Twips::toPixels(ClientWidth), Twips::toPixels(ClientHeight));

    lblInstructions = new QLabel(this);
    lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInstructions->setGeometry(Twips::rect(120, 120, 5775, 255));

    lbCmpd = new QListWidget(this);
    lbCmpd->setObjectName(QStringLiteral("lbCmpd"));
    lbCmpd->setGeometry(Twips::rect(120, 480, ClientWidth - 240, 3210));

    // OK and Cancel right-aligned with the list, Cancel rightmost, 20 apart.
    const int cancelLeft = 120 + (ClientWidth - 240) - ButtonWidth;
    cmdOK = makeButton(this, "cmdOK", QStringLiteral("&OK"),
                       Twips::rect(cancelLeft - ButtonWidth - 20, ButtonTop, ButtonWidth, ButtonHeight));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("&Cancel"),
                           Twips::rect(cancelLeft, ButtonTop, ButtonWidth, ButtonHeight));

    ckDocMeta = new QCheckBox(QStringLiteral("Display document description with first page."), this);
    ckDocMeta->setObjectName(QStringLiteral("ckDocMeta"));
    // As wide as the list, so that the caption is not cut off in the
    // toolkit's wider font.
    ckDocMeta->setGeometry(Twips::rect(120, 3720, ClientWidth - 240, 375));

    cmdClearAll = makeButton(this, "cmdClearAll", QStringLiteral("Clear &All"),
                             Twips::rect(1560, ButtonTop, 1335, ButtonHeight));
    cmdSelectAll = makeButton(this, "cmdSelectAll", QStringLiteral("&Select All"),
                              Twips::rect(120, ButtonTop, 1335, ButtonHeight));

    setTabOrder(lbCmpd, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, ckDocMeta);
    setTabOrder(ckDocMeta, cmdClearAll);
    setTabOrder(cmdClearAll, cmdSelectAll);

    connect(cmdSelectAll, &QPushButton::clicked, this, [this] { setAllChecks(true); });
    connect(cmdClearAll, &QPushButton::clicked, this, [this] { setAllChecks(false); });
    connect(cmdOK, &QPushButton::clicked, this, &frmCmpdDoc::confirm);
    // Esc and the close box reject the dialog as well, writing nothing.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmCmpdDoc::keyPressEvent(QKeyEvent *event)
{
    // Enter on a focused button presses it, as Space does (the keys and
    // modifiers a dialog takes for its default button).
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (!modifiers || (modifiers == Qt::KeypadModifier && event->key() == Qt::Key_Enter));
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    if (enter && button && button->isEnabled()) {
        button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmCmpdDoc::fillFrom(const std::shared_ptr<Item> &item)
{
    itemCmpd = item;
    lblInstructions->setText(QStringLiteral("Select the pages you wish to import into your presentation."));
    lbCmpd->clear();
    for (qint32 i = 0; i < itemCmpd->lPages; ++i) {
        const std::shared_ptr<Item> page = itemCmpd->returnLeaf(i);
        auto *entry = new QListWidgetItem(page->returnTitle(), lbCmpd);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        entry->setCheckState(page->bDisplay ? Qt::Checked : Qt::Unchecked);
    }
    ckDocMeta->setChecked(itemCmpd->returnLeaf(0)->bParentMeta);
}

void frmCmpdDoc::setAllChecks(bool checked)
{
    for (int i = 0; i < lbCmpd->count(); ++i)
        lbCmpd->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void frmCmpdDoc::confirm()
{
    for (qint32 i = 0; i < itemCmpd->lPages && i < lbCmpd->count(); ++i)
        itemCmpd->returnLeaf(i)->bDisplay = lbCmpd->item(i)->checkState() == Qt::Checked;
    itemCmpd->returnLeaf(0)->bParentMeta = ckDocMeta->checkState() != Qt::Unchecked;
    accept();
}
