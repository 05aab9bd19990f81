#pragma once

#include "platform/Prompt.h"

#include <cstdio>

// Unattended runs: each message is one line "<title>: <text>" on standard
// error (line breaks inside the text become blanks; a text that begins with
// "<title>: " stands alone). Nobody can answer, so a
// Yes/No question is answered No.
class ConsolePrompt : public Prompt
{
public:
    explicit ConsolePrompt(FILE *stream = stderr);
    Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;

    static QString formatLine(const QString &text, const QString &title);

private:
    FILE *m_stream;
};
