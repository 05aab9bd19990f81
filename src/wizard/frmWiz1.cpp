#include "wizard/frmWiz1.h"

#include "core/ServerUrlList.h"
#include "wizard/FormControls.h"
#include "wizard/Twips.h"
#include "wizard/frmAbout.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

using FormControls::makeButton;

// The side image lives in a static library, whose resources are linked in
// only when something refers to them.
static void initWizardImages()
{
    Q_INIT_RESOURCE(wizard_images);
}

void frmWiz1::showModal(qint16 iHostVersion)
{
    m_hostVersion = iHostVersion;
    // Every showing starts afresh from the settings store.
    formLoad();
    exec();
}

frmWiz1::frmWiz1(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    initWizardImages();
    setObjectName(QStringLiteral("frmWiz1"));
    setWindowTitle(QStringLiteral("Vellora PowerPoint Plug-in - Welcome"));
    setModal(true);
    setFixedSize(Twips::toPixels(6588), Twips::toPixels(4608));

    // The image is drawn at 110 x 300 pixels and scaled into the box.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(Twips::rect(0, 0, 1368, 3648));
    Picture1->setScaledContents(true);
    Picture1->setPixmap(QPixmap(QStringLiteral(":/wizard/welcome-side.png")));

    lblInstructions = new QLabel(this);
    lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
    lblInstructions->setWordWrap(true);
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInstructions->setGeometry(Twips::rect(1920, 120, 4575, 1815));

    cbURL = new QComboBox(this);
    cbURL->setObjectName(QStringLiteral("cbURL"));
    cbURL->setEditable(true);
    // Next takes the edit field as it stands: no completion may add to the
    // typed text, Enter may neither add an entry nor swap the text for an
    // entry that differs only in letter case.
    cbURL->setCompleter(nullptr);
    cbURL->setInsertPolicy(QComboBox::NoInsert);
    cbURL->setDuplicatesEnabled(true);
    cbURL->setGeometry(Twips::rect(1800, 2520, 3735, 315));
    cbURL->setEditText(QStringLiteral("http://"));

    cmdDelete = makeButton(this, "cmdDelete", QStringLiteral("&Delete"), Twips::rect(5640, 2520, 855, 375));
    cmdAbout = makeButton(this, "cmdAbout", QStringLiteral("&About"), Twips::rect(1680, 3960, 1095, 495));
    cmdNext = makeButton(this, "cmdNext", QStringLiteral("&Next"), Twips::rect(3600, 3960, 1335, 495));
    cmdClose = makeButton(this, "cmdClose", QStringLiteral("&Cancel"), Twips::rect(5160, 3960, 1335, 495));
    cmdNext->setDefault(true);

    setTabOrder(cbURL, cmdDelete);
    setTabOrder(cmdDelete, cmdAbout);
    setTabOrder(cmdAbout, cmdNext);
    setTabOrder(cmdNext, cmdClose);
    cbURL->setFocus();

    connect(cmdNext, &QPushButton::clicked, this, &frmWiz1::onNextClicked);
    connect(cmdDelete, &QPushButton::clicked, this, &frmWiz1::onDeleteClicked);
    connect(cmdClose, &QPushButton::clicked, this, &frmWiz1::reject);
    connect(cmdAbout, &QPushButton::clicked, this, [] { frmAbout::showModal(); });

    formLoad();
}

void frmWiz1::formLoad()
{
    lblInstructions->setText(
        QStringLiteral("Welcome to the Vellora PowerPoint Plug-in. Using the Plug-in you can add items saved in "
                       "My Favorites to PowerPoint.\n\nEnter the URL of a Vellora Server:"));
    loadURLList();
    bCancel = false;
    cmdAbout->resize(Twips::toPixels(1050), Twips::toPixels(375));
    cmdNext->resize(Twips::toPixels(1575), Twips::toPixels(375));
    cmdClose->resize(Twips::toPixels(1575), Twips::toPixels(375));
    formResize();
}

void frmWiz1::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    formResize();
}

// The buttons of the bottom row keep to the right edge of the client area;
// About stays next to the picture.
void frmWiz1::formResize()
{
    const int closeLeft = width() - cmdClose->width() - Twips::toPixels(200);
    cmdClose->move(closeLeft, cmdClose->y());
    cmdNext->move(closeLeft - cmdNext->width() - Twips::toPixels(40), cmdNext->y());
    cmdAbout->move(Picture1->x() + Picture1->width() + Twips::toPixels(40), cmdClose->y());
}

// The combo box starts as designed, empty with "http://" in its edit field,
// and shows the last remembered URL when there is one.
void frmWiz1::loadURLList()
{
    cbURL->clear();
    cbURL->setEditText(QStringLiteral("http://"));
    m_loadedURLs = ServerUrlList::load(m_hostVersion);
    for (const QString &url : std::as_const(m_loadedURLs)) {
        cbURL->addItem(url);
        cbURL->setCurrentIndex(cbURL->count() - 1);
    }
}

// Other runs may have remembered URLs since the page was shown: the user's
// deletions and the new URL are applied to the list as it is stored now.
bool frmWiz1::saveURLList(const QString &url)
{
    return ServerUrlList::update(m_hostVersion, m_loadedURLs, entries(), url);
}

QStringList frmWiz1::entries() const
{
    QStringList list;
    for (int i = 0; i < cbURL->count(); ++i)
        list.append(cbURL->itemText(i));
    return list;
}

// When the list cannot be stored the page stays open; the user may press
// Next again or Cancel.
void frmWiz1::onNextClicked()
{
    szURL = ServerUrlList::normalize(cbURL->currentText());
    if (saveURLList(szURL))
        accept();
}

// Removes the entry shown in the edit field from the list only; the store
// keeps it until the next Next.
void frmWiz1::onDeleteClicked()
{
    const int found = cbURL->findText(cbURL->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found < 0) {
        cbURL->setCurrentIndex(cbURL->count() - 1);
        return;
    }
    cbURL->removeItem(found);
    cbURL->setCurrentIndex(found - 1);
}

void frmWiz1::reject()
{
    bCancel = true;
    QDialog::reject();
}
