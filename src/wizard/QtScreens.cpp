#include "wizard/QtScreens.h"

#include "platform/ErrorRaising.h"
#include "wizard/MessageBoxPrompt.h"
#include "wizard/QtChooserScreen.h"
#include "wizard/QtSummaryScreen.h"
#include "wizard/QtWelcomeScreen.h"
#include "wizard/dialogWorking.h"
#include "wizard/frmCmpdDoc.h"
#include "wizard/frmAbout.h"

#include <QPointer>

// The progress display as the loader sees it: the process-wide dialog,
// created again by a phase that starts after it was unloaded. Its Cancel
// also abandons the request under way (the course's cancel action), so
// that a server that does not answer cannot keep the user waiting.
class QtScreens::Progress : public ProgressScreen
{
public:
    // The dialog outlives the pages: its Cancel must not reach pages that are gone.
    ~Progress() override { QObject::disconnect(m_wiring); }

    void setupProgress(const QString &szMsg, qint32 lNum) override
    {
        dialogWorking &dialog = dialogWorking::instance();
        if (m_wired != &dialog) {
            m_wiring = QObject::connect(&dialog, &dialogWorking::cancelRequested, &dialog, [this] { cancelled(); });
            m_wired = &dialog;
        }
        dialog.setupProgress(szMsg, lNum);
    }
    void addOne() override { dialogWorking::instance().addOne(); }
    bool bCancel() const override { return dialogWorking::isLoaded() && dialogWorking::instance().bCancel; }
    void unload() override { dialogWorking::unloadInstance(); }

private:
    QPointer<dialogWorking> m_wired; // the instance whose Cancel reaches the course's action
    QMetaObject::Connection m_wiring;
};

namespace {

template<typename Page>
Page &available(Page *page, const char *what)
{
    if (!page)
        raiseError(ErrorNumber::PageCancelled, QStringLiteral("The ") + QString::fromLatin1(what) + QStringLiteral(" page is not available."));
    return *page;
}

template<typename Unload>
void unloadIgnoringErrors(Unload &&unload)
{
    try {
        unload();
    } catch (...) {
    }
}

} // namespace

QtScreens::QtScreens(WelcomeScreen *welcome, SummaryScreen *summary, ChooserScreen *chooser)
    : m_welcome(welcome)
    , m_summary(summary)
    , m_chooser(chooser)
    , m_progress(std::make_unique<Progress>())
{
}

QtScreens::~QtScreens() = default;

WelcomeScreen &QtScreens::welcome()
{
    return available(m_welcome, "welcome");
}

ProgressScreen &QtScreens::progress()
{
    return *m_progress;
}

SummaryScreen &QtScreens::summary()
{
    return available(m_summary, "summary");
}

ChooserScreen &QtScreens::chooser()
{
    return available(m_chooser, "chooser");
}

void QtScreens::unloadForms()
{
    unloadIgnoringErrors([this] { if (m_welcome) m_welcome->unload(); });
    unloadIgnoringErrors([this] { if (m_chooser) m_chooser->unload(); });
    unloadIgnoringErrors([this] { if (m_summary) m_summary->unload(); });
    unloadIgnoringErrors([] { frmAbout::unloadInstance(); });
    unloadIgnoringErrors([] { frmCmpdDoc::unloadInstance(); });
    unloadIgnoringErrors([] { dialogWorking::unloadInstance(); });
}

namespace {

// The Qt screens with the wizard's own pages; the summary page's Advanced
// opens the item chooser.
class FormScreens : public QtScreens
{
public:
    FormScreens()
        : QtScreens(&m_welcome, &m_summary, &m_chooser)
    {
    }

private:
    QtChooserScreen m_chooser; // before the summary page, which refers to it
    QtWelcomeScreen m_welcome;
    QtSummaryScreen m_summary{&m_chooser};
};

} // namespace

std::shared_ptr<Screens> makeQtScreens()
{
    MessageBoxPrompt::installAsDefault();
    return std::make_shared<FormScreens>();
}
