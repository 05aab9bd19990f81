/*
 * The summary page's behaviour: the constructor lays out fixed controls measured in twips, sets
 * the tab order and wires the three buttons. setup copies the first lnumTemp collections plus one
 * empty slot into colSummary, then showSummary replaces the caller's text with counts computed by
 * returnSummary before the page runs modally. Advanced passes the same copy to openChooser and
 * counts again afterwards, so the text follows whatever the chooser changed. Finish and reject
 * record bCancel first and then end exec with Accepted or Rejected.
 */
#include "wizard/frmWizFinal.h"

#include "collection/ContentCollection.h"
#include "platform/ErrorRaising.h"
#include "wizard/FormControls.h"
#include "wizard/Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {
using FormControls::placed;

// Raises Object not set for a negative index, one past the end or an empty entry, so asking
// colSummary for index lNumSummary (its empty last slot) raises as well.
const ContentCollection &collectionAt(const CollectionArray &collections, qint32 index)
{
    if (index < 0 || std::size_t(index) >= collections.size() || !collections[std::size_t(index)])
        raiseObjectNotSet();
    return *collections[std::size_t(index)];
}
} // namespace

frmWizFinal::frmWizFinal(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmWizFinal"));
    setWindowTitle(QStringLiteral("Vellora PowerPoint Plug-in - Summary"));
    setModal(true);
    setFixedSize(Twips::toPixels(5484), Twips::toPixels(3564));

    lblInstructions = placed(new QLabel(this), "lblInstructions", Twips::rect(120, 120, 5250, 375));
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInstructions->setWordWrap(true);

    // The text is never read back, so the box is read-only; it can still be
    // scrolled and copied from. Tab moves on instead of typing a tab.
    richtxtSummary = placed(new QTextEdit(this), "richtxtSummary", Twips::rect(120, 600, 5295, 1455));
    richtxtSummary->setAcceptRichText(false);
    richtxtSummary->setReadOnly(true);
    richtxtSummary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    richtxtSummary->setTabChangesFocus(true);
    // Summary lines never wrap; a long collection name scrolls sideways
    // instead (a scroll bar appears only then).
    richtxtSummary->setLineWrapMode(QTextEdit::NoWrap);

    Label1 = placed(new QLabel(QStringLiteral("Import images with:"), this), "Label1",
                    Twips::rect(120, 2160, 5295, 255));

    ckMetadata = placed(new QCheckBox(QStringLiteral("Metadata"), this), "ckMetadata",
                        Twips::rect(240, 2400, 1215, 255));
    // Both options start ticked; the page never reads them, its caller does after exec returns.
    ckMetadata->setChecked(true);
    ckTitle = placed(new QCheckBox(QStringLiteral("Title"), this), "ckTitle", Twips::rect(240, 2760, 735, 255));
    ckTitle->setChecked(true);

    cmdAdvanced = placed(new QPushButton(QStringLiteral("&Advanced"), this), "cmdAdvanced",
                         Twips::rect(120, 3120, 1455, 375));
    cmdFinish = placed(new QPushButton(QStringLiteral("&Finish"), this), "cmdFinish",
                       Twips::rect(1560, 3120, 1455, 375));
    // Enter anywhere on the page presses Finish.
    cmdFinish->setDefault(true);
    cmdCancel = placed(new QPushButton(QStringLiteral("&Cancel"), this), "cmdCancel",
                       Twips::rect(4080, 3120, 1335, 375));

    // Finish, Cancel, Advanced, the summary box, Metadata, Title.
    setTabOrder(cmdFinish, cmdCancel);
    setTabOrder(cmdCancel, cmdAdvanced);
    setTabOrder(cmdAdvanced, richtxtSummary);
    setTabOrder(richtxtSummary, ckMetadata);
    setTabOrder(ckMetadata, ckTitle);

    connect(cmdAdvanced, &QPushButton::clicked, this, &frmWizFinal::onAdvanced);
    connect(cmdFinish, &QPushButton::clicked, this, &frmWizFinal::onFinish);
    // Cancel goes through reject, the same path as Esc and the close box, so all three set
    // bCancel.
    connect(cmdCancel, &QPushButton::clicked, this, &frmWizFinal::reject);
}

void frmWizFinal::setup(const QString &szSummary, const CollectionArray &coltemp, qint32 lnumTemp)
{
    lblInstructions->setText(QStringLiteral("The following action will be performed:"));
    richtxtSummary->setPlainText(szSummary);

    // lnumTemp may equal coltemp.size(); anything larger raises before colSummary or lNumSummary
    // change.
    if (lnumTemp < 0 || std::size_t(lnumTemp) > coltemp.size())
        raiseSubscriptOutOfRange();
    // Example: coltemp of 3 entries and lnumTemp 2 gives entries 0 and 1 followed by the empty
    // slot, size 3.
    CollectionArray collections(coltemp.begin(), coltemp.begin() + lnumTemp);
    collections.emplace_back(); // the empty last slot
    colSummary = std::move(collections);
    lNumSummary = lnumTemp;

    // With lnumTemp 0 collection 0 is the empty slot, so this raises and exec is never reached.
    showSummary();

    cmdFinish->setFocus();
    // Blocks until onFinish or reject calls done.
    exec();
}

QString frmWizFinal::returnSummary() const
{
    // Only collection 0's server address appears, whatever the other collections hold.
    const QString firstLine = QStringLiteral("Import \"My Favorites\" from ") + collectionAt(colSummary, 0).szURL
        + u'.';
    // Summed as qint64 so that many qint32 counts cannot overflow the total.
    qint64 total = 0;
    QString lines;
    for (qint32 i = 0; i < lNumSummary; ++i) {
        const ContentCollection &collection = collectionAt(colSummary, i);
        const qint32 n = collection.numItemsDis();
        total += n;
        // A collection "Maps" with 12 chosen items adds "\t12\tfrom Maps\n".
        lines += u'\t' + QString::number(n) + u'\t' + QStringLiteral("from ") + collection.szCollectionName + u'\n';
    }
    // Counts of 3 and 4 give "Summary:\t7\tTotal Items\n" followed by the two collection lines.
    return firstLine + QStringLiteral("\n\r") + QStringLiteral("Summary:\t") + QString::number(total)
        + QStringLiteral("\tTotal Items\n") + lines;
}

void frmWizFinal::showSummary()
{
    richtxtSummary->setPlainText(returnSummary());
}

void frmWizFinal::onAdvanced()
{
    // The chooser receives colSummary itself and may change it; the recount below runs either way.
    if (openChooser)
        openChooser(colSummary, lNumSummary);
    showSummary();
}

void frmWizFinal::onFinish()
{
    bCancel = false;
    // done hides the page and makes exec return Accepted.
    done(Accepted);
}

void frmWizFinal::reject()
{
    bCancel = true;
    done(Rejected);
}
