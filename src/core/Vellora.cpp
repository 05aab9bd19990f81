#include "core/Vellora.h"

#include "collection/ContentCollection.h"
#include "core/GeneralFunctions.h"
#include "core/Screens.h"
#include "platform/NumberedError.h"
#include "platform/Prompt.h"

namespace {

const QString kVersionMessage = QStringLiteral("The Slidewright only support Powerpoint 2000, XP and 2003.");

// The host never receives an error from an entry point: whatever escapes
// the course (even from a message box) ends it with False.
template<typename Course>
bool runGuarded(Course &&course)
{
    try {
        return course();
    } catch (...) {
        return false;
    }
}

} // namespace

Vellora::Vellora()
    : m_defaultScreens(makeDefaultScreens())
    , m_screens(m_defaultScreens.get())
{
}

Vellora::Vellora(Screens &screens)
    : m_screens(&screens)
{
}

Vellora::~Vellora() = default;

void Vellora::startFromEmptyCollections()
{
    colCollections.clear();
    colCollections.resize(2);
}

// The welcome page and the loading step, shared by both entry points. A
// cancelled page and a failed load leave by an error that only steers the
// caller to its clean-up.
void Vellora::welcomeAndLoad()
{
    WelcomeScreen &welcome = m_screens->welcome();
    welcome.show();
    if (welcome.bCancel())
        raiseError(ErrorNumber::PageCancelled);
    szServerURL = welcome.szURL();
    if (!getFavorites())
        raiseError(ErrorNumber::LoadingFailed);
}

bool Vellora::startWizard(qint32 vers)
{
    return runGuarded([&] {
        if (vers != 9 && vers != 10 && vers != 11) {
            showError(kVersionMessage);
            return false;
        }
        bDisplayTitle = true;
        bDisplayMetadata = true;
        GeneralFunctions::iHostVersion = qint16(vers);
        lNumCollections = 0;
        startFromEmptyCollections();
        try {
            welcomeAndLoad();

            const QString summary = QStringLiteral("Adding ") + QString::number(iItemCount)
                + QStringLiteral(" from ") + QString::number(lNumCollections) + QStringLiteral(" collections.");
            SummaryScreen &page = m_screens->summary();
            page.setup(summary, colCollections, lNumCollections);
            if (page.bCancel())
                raiseError(ErrorNumber::PageCancelled);

            bDisplayTitle = page.titleChecked();
            bDisplayMetadata = page.metadataChecked();
            unloadForms();
            return true;
        } catch (...) {
            unloadForms();
            return false;
        }
    });
}

bool Vellora::startWizard_old(qint32 vers)
{
    // The older course: no summary page, the chooser straight after loading,
    // and the forms stay loaded.
    return runGuarded([&] {
        if (vers != 9 && vers != 10) {
            showError(kVersionMessage);
            return false;
        }
        lNumCollections = 0;
        startFromEmptyCollections();
        welcomeAndLoad();

        ChooserScreen &chooser = m_screens->chooser();
        chooser.SetupEx(colCollections, lNumCollections);
        if (chooser.bCancel())
            raiseError(ErrorNumber::PageCancelled);
        return true;
    });
}

void Vellora::unloadForms()
{
    try {
        m_screens->unloadForms();
    } catch (...) {
        // Unloading is best effort: a form that cannot be unloaded stays.
    }
}
