/*
 * Shows a freshly created chooser form for each SetupEx and copies its Cancel and Finish flags out
 * before that instance is destroyed.
 */
#include "wizard/QtChooserScreen.h"

#include "wizard/frmWiz2.h"

void QtChooserScreen::SetupEx(CollectionArray &tempCol, qint32 lTempNumCols)
{
    frmWiz2::unloadInstance(); // every run starts from a freshly loaded form
    frmWiz2 &form = frmWiz2::instance();
    form.SetupEx(tempCol, lTempNumCols);
    m_bCancel = form.bCancel;
    m_bFinish = form.bFinish;
    frmWiz2::unloadInstance();
}

void QtChooserScreen::unload()
{
    frmWiz2::unloadInstance();
}
