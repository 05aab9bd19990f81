/*
 * Shows how far the making of slide pictures has got, either as a text bar on a stream or, when
 * windowed, as a modal progress dialog whose Cancel is passed on as the cancelled signal. show()
 * feeds whichever of the two the constructor made, and the destructor ends any bar line still
 * open.
 */
#include "SlidePictureProgress.h"

#include "TextProgressBar.h"

#include <QProgressDialog>

namespace {
// A run of small pictures is over before the dialog would be read.
constexpr int kDialogAfterMs = 500;
}

SlidePictureProgress::SlidePictureProgress(bool windowed, FILE *stream)
{
    if (!windowed) {
        m_bar = std::make_unique<TextProgressBar>(stream);
        return;
    }
    m_dialog = std::make_unique<QProgressDialog>();
    m_dialog->setWindowTitle(QStringLiteral("vellora-import"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(kDialogAfterMs);
    // With neither auto-close nor auto-reset, reaching the maximum does not hide or reset the
    // dialog; it stays until this object is destroyed.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    connect(m_dialog.get(), &QProgressDialog::canceled, this, &SlidePictureProgress::cancelled);
}

SlidePictureProgress::~SlidePictureProgress()
{
    if (m_bar)
        m_bar->endLine();
}

QString SlidePictureProgress::text(int done, int total)
{
    return QStringLiteral("Making the pictures for the slides: %1 of %2.").arg(done).arg(total);
}

void SlidePictureProgress::show(int done, int total)
{
    if (m_bar) {
        m_bar->drawStep(done, total, text(done, total));
        return;
    }
    // The maximum is set before the value, so that a value above the previous maximum is not
    // refused as out of range.
    m_dialog->setMaximum(total);
    m_dialog->setLabelText(text(done, total));
    m_dialog->setValue(done);
}
