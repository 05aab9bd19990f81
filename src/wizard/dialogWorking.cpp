#include "wizard/dialogWorking.h"

#include "core/ProgressText.h"
#include "wizard/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

dialogWorking::dialogWorking(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("dialogWorking"));
    setWindowTitle(QStringLiteral("Loading My Favorites"));
    // Shown without blocking the loader, which goes on after show(), but it
    // takes the input of the process while it is up, as progress dialogs do:
    // the host's own windows cannot start anything in the middle of a load.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Twips::toPixels(5520), Twips::toPixels(1800));

    lblInstructions = new QLabel(QStringLiteral("Please wait while we load your \"My Favorites\"."), this);
    lblInstructions->setObjectName(QStringLiteral("lblInstructions"));
    lblInstructions->setWordWrap(true);
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInstructions->setGeometry(Twips::rect(120, 120, 5280, 615));

    progressLoad = new QProgressBar(this);
    progressLoad->setObjectName(QStringLiteral("progressLoad"));
    progressLoad->setTextVisible(false);
    progressLoad->setGeometry(Twips::rect(120, 840, 5280, 255));

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(4065, 1275, 1335, 375));
    connect(cmdCancel, &QPushButton::clicked, this, &dialogWorking::onCancelClicked);
}

void dialogWorking::setupProgress(const QString &szMsg_, qint32 lNum_)
{
    lNum = lNum_;
    szMsg = szMsg_;
    bCancel = false;
    progressLoad->setMaximum(lNum);
    progressLoad->setMinimum(0);
    progressLoad->setValue(0);
    m_steps = 0;
    lblInstructions->setText(ProgressText::starting(szMsg));
    show();
    raise();
}

void dialogWorking::addOne()
{
    // Steps beyond the announced number keep counting in the text while
    // the bar stays full.
    ++m_steps;
    progressLoad->setValue(qMin(m_steps, progressLoad->maximum()));
    lblInstructions->setText(ProgressText::step(szMsg, m_steps, lNum));
}

void dialogWorking::onCancelClicked()
{
    bCancel = true;
    emit cancelRequested();
}

void dialogWorking::closeEvent(QCloseEvent *event)
{
    bCancel = true;
    event->ignore();
    emit cancelRequested();
}

void dialogWorking::reject()
{
    bCancel = true;
    emit cancelRequested();
}
