#pragma once

#include "core/Screens.h"

// The item and metadata chooser (frmWiz2) behind the core's screens
// interface. Every SetupEx shows a freshly loaded chooser and unloads it once
// closed, so thumbnails are read again only by a later SetupEx; the flags of
// the last run are kept here.
class QtChooserScreen : public ChooserScreen
{
public:
    void SetupEx(CollectionArray &tempCol, qint32 lTempNumCols) override;
    bool bCancel() const override { return m_bCancel; }
    bool bFinish() const { return m_bFinish; }
    void unload() override;

private:
    bool m_bCancel = false;
    bool m_bFinish = false;
};
