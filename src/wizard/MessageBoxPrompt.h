#pragma once

#include "platform/Prompt.h"

#include "platform/ConsolePrompt.h"

// Modal Qt message boxes, as the wizard shows them. A host that runs no
// widget application (no QApplication) cannot show a box: the message then
// goes to standard error as one line.
class MessageBoxPrompt : public Prompt
{
public:
    Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;

    // Makes the message boxes the process's default prompt (once).
    static void installAsDefault();

private:
    ConsolePrompt m_console;
};
