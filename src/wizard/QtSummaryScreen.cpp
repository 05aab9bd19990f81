/*
 * Puts the summary page instance behind the screens interface. setup wires the page's Advanced
 * callback to the chooser and then runs the page, and the flag getters read the page only while it
 * is loaded.
 */
#include "wizard/QtSummaryScreen.h"

#include "wizard/frmWizFinal.h"

#include <QCheckBox>

QtSummaryScreen::QtSummaryScreen(ChooserScreen *chooser)
    : m_chooser(chooser)
{
}

void QtSummaryScreen::setup(const QString &szSummary, CollectionArray &coltemp, qint32 lnumTemp)
{
    frmWizFinal &page = frmWizFinal::instance();
    // Set on every run: an unloaded page comes back without it.
    if (m_chooser) {
        // The callback captures the chooser pointer rather than this, so it depends only on the
        // chooser outliving the page.
        page.openChooser = [chooser = m_chooser](CollectionArray &collections, qint32 count) {
            chooser->SetupEx(collections, count);
        };
    } else {
        page.openChooser = nullptr;
    }
    page.setup(szSummary, coltemp, lnumTemp);
}

bool QtSummaryScreen::bCancel() const
{
    return frmWizFinal::isLoaded() && frmWizFinal::instance().bCancel;
}

bool QtSummaryScreen::titleChecked() const
{
    return !frmWizFinal::isLoaded() || frmWizFinal::instance().ckTitle->isChecked();
}

bool QtSummaryScreen::metadataChecked() const
{
    return !frmWizFinal::isLoaded() || frmWizFinal::instance().ckMetadata->isChecked();
}

void QtSummaryScreen::unload()
{
    frmWizFinal::unloadInstance();
}
