#include "PageRenderer.h"

#include "core/Vellora.h"
#include "wizard/dialogWorking.h"
#include "wizard/frmAbout.h"
#include "wizard/frmWiz1.h"
#include "wizard/frmWizFinal.h"

#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace {

const QString kWelcome = QStringLiteral("welcome-page.png");
const QString kProgress = QStringLiteral("progress-dialog.png");
const QString kSummary = QStringLiteral("summary-page.png");
const QString kAbout = QStringLiteral("about-box.png");

// Grabs each page the first time it is shown and, for the modal pages,
// presses the button that leaves it once its own event loop runs.
class PageCamera : public QObject
{
public:
    explicit PageCamera(QString folder) : m_folder(std::move(folder)) { qApp->installEventFilter(this); }
    ~PageCamera() override { qApp->removeEventFilter(this); }

    QStringList written;

    bool save(QWidget &page, const QString &fileName)
    {
        if (written.contains(fileName))
            return true;
        if (!page.grab().save(QDir(m_folder).filePath(fileName), "PNG"))
            return false;
        written << fileName;
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *welcome = qobject_cast<frmWiz1 *>(watched)) {
            save(*welcome, kWelcome);
            leaveLater(welcome->cmdNext);
        } else if (auto *summary = qobject_cast<frmWizFinal *>(watched)) {
            save(*summary, kSummary);
            leaveLater(summary->cmdCancel);
        } else if (auto *progress = qobject_cast<dialogWorking *>(watched)) {
            save(*progress, kProgress);
        }
        return false;
    }

private:
    static void leaveLater(QAbstractButton *button)
    {
        QTimer::singleShot(0, button, [guarded = QPointer<QAbstractButton>(button)] {
            if (guarded)
                guarded->click();
        });
    }

    QString m_folder;
};

} // namespace

QStringList PageRenderer::fileNames()
{
    return {kWelcome, kProgress, kSummary, kAbout};
}

PageRenderer::PageRenderer(QString folder)
    : m_folder(std::move(folder))
{
}

QStringList PageRenderer::render(Vellora &vellora, qint32 hostVersion)
{
    QDir().mkpath(m_folder);
    PageCamera camera(m_folder);
    // Left with Cancel on the summary page: the run never finishes.
    static_cast<void>(vellora.startWizard(hostVersion));
    camera.save(frmAbout::instance(), kAbout);
    frmAbout::unloadInstance();

    QStringList missing;
    for (const QString &name : fileNames()) {
        if (!camera.written.contains(name))
            missing << name;
    }
    return missing;
}
