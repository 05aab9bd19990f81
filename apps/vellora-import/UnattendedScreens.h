#pragma once

#include "core/Screens.h"
#include "TextProgressBar.h"
#include "platform/ConsolePrompt.h"

#include <cstdio>
#include <functional>

// The answers an unattended run gives in place of the user.
struct UnattendedAnswers
{
    QString serverUrl;     // typed into the welcome page, then Next
    bool title = true;     // the summary page's "Title" check box
    bool metadata = true;  // the summary page's "Metadata" check box
};

// The wizard without windows: the welcome page is answered with the given
// URL exactly as Next does it (normalised, and remembered in the settings
// store), the summary page and the chooser are finished with the given
// choices (a summary of no collection fails, as the page does), progress is
// a text bar on `stream`, and messages are single lines there
// ("<title>: <text>") through prompt(). `interrupted` (Ctrl-C) cancels the
// loading like the progress dialog's Cancel, and any page still to come.
class UnattendedScreens : public Screens
{
public:
    explicit UnattendedScreens(UnattendedAnswers answers, FILE *stream = stderr,
                               std::function<bool()> interrupted = {});
    ~UnattendedScreens() override;

    WelcomeScreen &welcome() override;
    ProgressScreen &progress() override;
    SummaryScreen &summary() override;
    ChooserScreen &chooser() override;
    void unloadForms() override;

    // Install it (ScopedPrompt) for the run: console lines that never run
    // into a bar drawn in place.
    Prompt &prompt();

private:
    class Welcome;
    class Summary;
    class Chooser;
    class LinePrompt;

    bool interrupted() const;

    UnattendedAnswers m_answers;
    FILE *m_stream;
    TextProgressBar m_progress; // its cancel flag is Ctrl-C
    std::unique_ptr<Welcome> m_welcome;
    std::unique_ptr<Summary> m_summary;
    std::unique_ptr<Chooser> m_chooser;
    std::unique_ptr<LinePrompt> m_prompt;
};
