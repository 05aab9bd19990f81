#include "wizard/QtWelcomeScreen.h"

#include "wizard/frmWiz1.h"

void QtWelcomeScreen::show(qint16 iHostVersion)
{
    frmWiz1::instance().showModal(iHostVersion);
}

// The page's flags keep their values after it closed; a page that is not
// loaded has taken no URL and was not cancelled.
QString QtWelcomeScreen::szURL() const
{
    return frmWiz1::isLoaded() ? frmWiz1::instance().szURL : QString();
}

bool QtWelcomeScreen::bCancel() const
{
    return frmWiz1::isLoaded() && frmWiz1::instance().bCancel;
}

void QtWelcomeScreen::unload()
{
    frmWiz1::unloadInstance();
}
