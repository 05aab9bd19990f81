/*
 * Keeps the process-wide installed and default prompts and picks one per message, falling back to
 * a console prompt made on first use.
 */
#include "platform/Prompt.h"

#include "platform/ConsolePrompt.h"

namespace {
Prompt *g_installed = nullptr;
Prompt *g_default = nullptr;
} // namespace

Prompt &Prompt::current()
{
    if (g_installed)
        return *g_installed;
    if (g_default)
        return *g_default;
    static ConsolePrompt console;
    return console;
}

void Prompt::install(Prompt *prompt)
{
    g_installed = prompt;
}

void Prompt::setDefault(Prompt *prompt)
{
    g_default = prompt;
}

void showError(const QString &text, const QString &title)
{
    Prompt::current().show(text, title, Prompt::Buttons::Ok, Prompt::Icon::Exclamation);
}

// Only the installed prompt is saved, so nested guards must end in reverse order; the default is
// left alone.
ScopedPrompt::ScopedPrompt(Prompt &prompt)
    : m_previous(g_installed)
{
    Prompt::install(&prompt);
}

ScopedPrompt::~ScopedPrompt()
{
    Prompt::install(m_previous);
}
