#pragma once

#include "core/Screens.h"

// The summary page (frmWizFinal) behind the core's screens interface. Its
// Advanced button opens the given chooser; without one, Advanced only shows
// the counts anew. The flags are read from the page after setup returned;
// a page that is not loaded reads as a fresh one (not cancelled, both boxes
// checked) and is not created for that.
class QtSummaryScreen : public SummaryScreen
{
public:
    explicit QtSummaryScreen(ChooserScreen *chooser = nullptr);

    void setup(const QString &szSummary, CollectionArray &coltemp, qint32 lnumTemp) override;
    bool bCancel() const override;
    bool titleChecked() const override;
    bool metadataChecked() const override;
    void unload() override;

private:
    ChooserScreen *m_chooser;
};
