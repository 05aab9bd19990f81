#include "core/Vellora.h"

#include "core/DefaultScreens.h"
#include "core/PrefetchPlans.h"
#include "core/Screens.h"
#include "core/VelloraSeams.h"
#include "core/WizardCourse.h"
#include "platform/GeneralFunctions.h"
#include "platform/Prompt.h"
#include "platform/WorkingFolder.h"
#include "platform/http/Inet.h"

namespace {

const QString kVersionMessage = QStringLiteral("The Slidewright only support Powerpoint 2000, XP and 2003.");

// The host never receives an error from an entry point: whatever escapes
// (even from a message box) ends it with False.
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

void VelloraSeams::attachScreens(Vellora &vellora, Screens &screens)
{
    // Shares no ownership: the caller keeps the pages alive.
    vellora.m_screens = std::shared_ptr<Screens>(std::shared_ptr<Screens>(), &screens);
}

void VelloraSeams::cancelRequest(Vellora &vellora)
{
    vellora.m_inet.cancel();
}

void Vellora::fetchObjectsAhead()
{
    // After Finish the host reads the objects of the displayed items: they
    // are fetched ahead from now on.
    PrefetchPlans::fetchAhead(m_inet, m_folder, PrefetchPlans::objects(*this, m_inet.requestTimeout()));
}

Vellora::Vellora()
    : m_inet(Inet::instance())
    , m_folder(WorkingFolder::instance())
    , m_screens(DefaultScreens::make())
{
}

Vellora::~Vellora()
{
    // Deleted from an event handler while its own run waits further down the
    // stack: the run must not come back to this object.
    if (const std::shared_ptr<WizardCourse> course = m_course.lock())
        course->abandon();
}

std::shared_ptr<WizardCourse> Vellora::beginCourse()
{
    lNumCollections = 0;
    colCollections.clear();
    colCollections.resize(2);
    auto course = std::make_shared<WizardCourse>(m_screens, iHostVersion, m_inet, m_folder);
    m_course = course;
    return course;
}

void Vellora::endCourse(const WizardCourse &course)
{
    m_course.reset();
    colCollections = course.colCollections;
    lNumCollections = course.lNumCollections;
    if (course.iItemCount)
        iItemCount = *course.iItemCount;
}

bool Vellora::startWizard(qint32 vers)
{
    // One wizard at a time: the forms and the HTTP component are shared.
    if (WizardCourse::runUnderWay())
        return false;
    return runGuarded([this, vers] {
        if (vers != 9 && vers != 10 && vers != 11) {
            showError(kVersionMessage);
            return false;
        }
        bDisplayTitle = true;
        bDisplayMetadata = true;
        iHostVersion = qint16(vers);
        const std::shared_ptr<WizardCourse> course = beginCourse();
        const bool finished = course->runWizard();
        if (course->abandoned())
            return false; // this object is gone: touch nothing of it
        endCourse(*course);
        if (finished) {
            bDisplayTitle = course->titleChecked;
            bDisplayMetadata = course->metadataChecked;
            fetchObjectsAhead();
        }
        return finished;
    });
}

bool Vellora::startWizard_old(qint32 vers)
{
    if (WizardCourse::runUnderWay())
        return false;
    // The older course leaves the display flags and the host version alone.
    return runGuarded([this, vers] {
        if (vers != 9 && vers != 10) {
            showError(kVersionMessage);
            return false;
        }
        const std::shared_ptr<WizardCourse> course = beginCourse();
        const bool finished = course->runOldWizard();
        if (course->abandoned())
            return false;
        endCourse(*course);
        if (finished)
            fetchObjectsAhead();
        return finished;
    });
}
