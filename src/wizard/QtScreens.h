#pragma once

#include "core/Screens.h"

#include <memory>

// The wizard's Qt forms behind the screens interface. The progress display
// is the dialogWorking form; the welcome page, the summary page and the
// chooser are given by whoever builds the screens (a missing page ends the
// run as if it had been cancelled).
class QtScreens : public Screens
{
public:
    explicit QtScreens(WelcomeScreen *welcome = nullptr, SummaryScreen *summary = nullptr,
                       ChooserScreen *chooser = nullptr);
    ~QtScreens() override;

    WelcomeScreen &welcome() override;
    ProgressScreen &progress() override;
    SummaryScreen &summary() override;
    ChooserScreen &chooser() override;
    void unloadForms() override;

private:
    class Progress;

    WelcomeScreen *m_welcome;
    SummaryScreen *m_summary;
    ChooserScreen *m_chooser;
    std::unique_ptr<Progress> m_progress;
};

// The Qt forms (welcome page, progress dialog, summary page with the item
// chooser behind its Advanced button) as the pages of a Vellora object that
// is given no others; the wizard's message boxes become the default prompt.
std::shared_ptr<Screens> makeQtScreens();
