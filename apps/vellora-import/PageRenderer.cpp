#include "PageRenderer.h"

#include "core/Vellora.h"
#include "wizard/ItemListView.h"
#include "wizard/dialogWorking.h"
#include "wizard/frmAbout.h"
#include "wizard/frmCmpdDoc.h"
#include "wizard/frmWiz1.h"
#include "wizard/frmWiz2.h"
#include "wizard/frmWizFinal.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace {

const QString kWelcome = QStringLiteral("welcome-page.png");
const QString kProgress = QStringLiteral("progress-dialog.png");
const QString kSummary = QStringLiteral("summary-page.png");
const QString kItemChooser = QStringLiteral("item-chooser.png");
const QString kFieldChooser = QStringLiteral("metadata-chooser.png");
const QString kPageChooser = QStringLiteral("page-chooser.png");
const QString kAbout = QStringLiteral("about-box.png");

// Clicks an entry of the chooser's report view as the mouse would, so the
// chooser reacts as it does to a user (the Expand button follows the entry).
void clickEntry(ItemListView &list, int entry)
{
    QTreeView *view = list.reportView();
    const QRect cell = view->visualRect(view->model()->index(entry, 0));
    if (!cell.isValid())
        return;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, cell.center(), view->viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &click);
    }
}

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
            later(summary, [summary] {
                summary->cmdAdvanced->click(); // returns when the chooser has closed
                summary->cmdCancel->click();
            });
        } else if (auto *chooser = qobject_cast<frmWiz2 *>(watched)) {
            save(*chooser, kItemChooser);
            later(chooser, [this, chooser] { tourChooser(*chooser); });
        } else if (auto *pages = qobject_cast<frmCmpdDoc *>(watched)) {
            save(*pages, kPageChooser);
            leaveLater(pages->cmdCancel);
        } else if (auto *progress = qobject_cast<dialogWorking *>(watched)) {
            save(*progress, kProgress);
        }
        return false;
    }

private:
    // Runs `step` once the page's own event loop runs.
    template <typename Step>
    static void later(QObject *page, Step step)
    {
        QTimer::singleShot(0, page, std::move(step));
    }

    static void leaveLater(QAbstractButton *button)
    {
        later(button, [button] { button->click(); });
    }

    // The Metadata tab, then the first compound object's pages (looked for
    // collection by collection), then Cancel: the chooser writes nothing.
    void tourChooser(frmWiz2 &chooser)
    {
        chooser.tabChoose->setCurrentIndex(1);
        save(chooser, kFieldChooser);
        chooser.tabChoose->setCurrentIndex(0);
        for (bool more = true; more && !written.contains(kPageChooser);) {
            for (int entry = 0; entry < chooser.lvIcons->count(); ++entry) {
                clickEntry(*chooser.lvIcons, entry);
                if (chooser.cmdExpand->isEnabled()) {
                    chooser.cmdExpand->click(); // returns when the page chooser has closed
                    break;
                }
            }
            more = chooser.cmdNext->isEnabled();
            if (more && !written.contains(kPageChooser))
                chooser.cmdNext->click();
        }
        chooser.cmdCancel->click();
    }

    QString m_folder;
};

} // namespace

QStringList PageRenderer::fileNames()
{
    return {kWelcome, kProgress, kSummary, kItemChooser, kFieldChooser, kPageChooser, kAbout};
}

PageRenderer::PageRenderer(QString folder)
    : m_folder(std::move(folder))
{
}

QStringList PageRenderer::render(Vellora &vellora, qint32 hostVersion)
{
    QDir().mkpath(m_folder);
    PageCamera camera(m_folder);
    // Left with Cancel on the summary page (after a look at the chooser
    // behind Advanced): the run never finishes.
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
