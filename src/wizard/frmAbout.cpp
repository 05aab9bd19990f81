/*
 * Builds the about box as a fixed-size modal dialog with a twip-based layout, then fills its texts
 * from PluginInfo in formLoad. showModal runs the shared instance with exec and unloads it
 * afterwards, so each showing starts from a fresh construction.
 */
#include "wizard/frmAbout.h"

#include "core/PluginInfo.h"
#include "wizard/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
// Makes a top-left aligned, word-wrapped label. formLoad overwrites the design text of every label
// made here.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &designText, const QRect &geometry)
{
    auto *label = new QLabel(designText, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(geometry);
    return label;
}
} // namespace

void frmAbout::showModal()
{
    // exec blocks until OK or the close box ends the dialog. Only then is the instance unloaded,
    // so it is not kept between showings.
    instance().exec();
    unloadInstance();
}

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About MyApp"));
    setModal(true);
    setFixedSize(Twips::toPixels(5730), Twips::toPixels(3120));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(Twips::rect(240, 240, 240, 240));
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setGeometry(Twips::rect(4245, 2505, 1260, 375));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // A sunken horizontal line is the etched separator: a grey line above a white one.
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line1->setGeometry(Twips::rect(225, 2280, 5280, 30));

    lblDescription = makeLabel(this, "lblDescription", QStringLiteral("App Description"),
                               Twips::rect(1050, 1125, 4455, 960));
    lblTitle = makeLabel(this, "lblTitle", QStringLiteral("Application Title"), Twips::rect(1050, 240, 4455, 480));
    // The title is bold and 1.4 times the label's point size; for example, 9 pt becomes 12.6 pt.
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    lblVersion = makeLabel(this, "lblVersion", QStringLiteral("Version"), Twips::rect(1050, 780, 4455, 285));
    lblDisclaimer = makeLabel(this, "lblDisclaimer", QStringLiteral("Warning: ..."), Twips::rect(255, 2505, 3870, 525));

    // Must run after every label exists, because formLoad writes to all of them. Called earlier,
    // it would use unset pointers.
    formLoad();
}

void frmAbout::formLoad()
{
    const QString title = PluginInfo::title();
    // This replaces the fixed title set in the constructor.
    setWindowTitle(QStringLiteral("About ") + title);
    // For example, major 2, minor 1 and revision 0 give "Version 2.1.0".
    lblVersion->setText(QStringLiteral("Version ") + QString::number(PluginInfo::VersionMajor) + u'.'
                        + QString::number(PluginInfo::VersionMinor) + u'.'
                        + QString::number(PluginInfo::VersionRevision));
    lblTitle->setText(title);
    lblDescription->setText(QStringLiteral(
        "Imports items stored using My Favorites on a Vellora Server version 3.3 or higher."));
    // Cleared, so the "Warning: ..." design text is never shown.
    lblDisclaimer->setText(QString());
}
