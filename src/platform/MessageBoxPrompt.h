#pragma once

#include "platform/Prompt.h"

// Modal Qt message boxes, as the wizard shows them.
class MessageBoxPrompt : public Prompt
{
public:
    Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
};
