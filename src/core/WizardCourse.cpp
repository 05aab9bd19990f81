#include "core/WizardCourse.h"

#include "core/ObjectSizeLimit.h"
#include "core/Screens.h"
#include "platform/ErrorRaising.h"
#include "platform/http/Inet.h"

namespace {
bool g_runUnderWay = false;
}

WizardCourse::WizardCourse(std::shared_ptr<Screens> screens, qint16 iHostVersion, Inet &inet, WorkingFolder &folder)
    : m_screens(std::move(screens))
    , m_hostVersion(iHostVersion)
    , m_inet(inet)
    , m_folder(folder)
{
    g_runUnderWay = true;
    colCollections.resize(2);
}

WizardCourse::~WizardCourse()
{
    g_runUnderWay = false;
}

bool WizardCourse::runUnderWay()
{
    return g_runUnderWay;
}

void WizardCourse::checkNotAbandoned() const
{
    if (m_abandoned)
        raiseError(ErrorNumber::PageCancelled);
}

// The welcome page and the loading step, shared by both entry points. A
// cancelled page and a failed load leave by an error that only steers the
// caller to its clean-up.
void WizardCourse::welcomeAndLoad()
{
    if (!m_screens)
        raiseError(ErrorNumber::PageCancelled); // no pages to show
    WelcomeScreen &welcome = m_screens->welcome();
    welcome.show(m_hostVersion);
    checkNotAbandoned();
    if (welcome.bCancel())
        raiseError(ErrorNumber::PageCancelled);
    szServerURL = welcome.szURL();
    // Read at each run: a changed setting holds from the next one.
    m_inet.setByteAnswerLimit(ObjectSizeLimit::load(m_hostVersion));
    if (!getFavorites())
        raiseError(ErrorNumber::LoadingFailed);
    checkNotAbandoned();
}

bool WizardCourse::runWizard()
{
    try {
        welcomeAndLoad();

        const QString summary = QStringLiteral("Adding ") + QString::number(iItemCount.value_or(0))
            + QStringLiteral(" from ") + QString::number(lNumCollections) + QStringLiteral(" collections.");
        SummaryScreen &page = m_screens->summary();
        page.setup(summary, colCollections, lNumCollections);
        checkNotAbandoned();
        if (page.bCancel())
            raiseError(ErrorNumber::PageCancelled);

        titleChecked = page.titleChecked();
        metadataChecked = page.metadataChecked();
        unloadForms();
        return true;
    } catch (...) {
        unloadForms();
        return false;
    }
}

bool WizardCourse::runOldWizard()
{
    // The older course: no summary page, the chooser straight after loading,
    // and the forms stay loaded.
    try {
        welcomeAndLoad();
        ChooserScreen &chooser = m_screens->chooser();
        chooser.SetupEx(colCollections, lNumCollections);
        checkNotAbandoned();
        return !chooser.bCancel();
    } catch (...) {
        return false;
    }
}

void WizardCourse::unloadForms()
{
    try {
        if (m_screens)
            m_screens->unloadForms();
    } catch (...) {
        // Unloading is best effort: a form that cannot be unloaded stays.
    }
}
