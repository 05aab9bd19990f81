#include "platform/Prompt.h"

#include "platform/ConsolePrompt.h"
#include "platform/MessageBoxPrompt.h"

#include <QApplication>

namespace {
Prompt *g_installed = nullptr;
}

Prompt &Prompt::current()
{
    if (g_installed)
        return *g_installed;
    static MessageBoxPrompt messageBoxes;
    static ConsolePrompt console;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return messageBoxes;
    return console;
}

void Prompt::install(Prompt *prompt)
{
    g_installed = prompt;
}

void showError(const QString &text, const QString &title)
{
    Prompt::current().show(text, title, Prompt::Buttons::Ok, Prompt::Icon::Exclamation);
}

ScopedPrompt::ScopedPrompt(Prompt &prompt)
    : m_previous(g_installed)
{
    Prompt::install(&prompt);
}

ScopedPrompt::~ScopedPrompt()
{
    Prompt::install(m_previous);
}
