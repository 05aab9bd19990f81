#pragma once

#include <QString>

// Message boxes. Every message the plug-in shows goes through the current
// Prompt: the Qt message box in the wizard (installed as the default by the
// wizard's forms), one line on standard error in unattended runs and
// wherever no default was set, a recording one in tests.
class Prompt
{
public:
    enum class Buttons { Ok, YesNo };
    enum class Icon { None, Exclamation };
    enum class Answer { Ok, Yes, No };

    virtual ~Prompt() = default;

    virtual Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) = 0;

    // The prompt in use: the installed one, else the default, else the console.
    static Prompt &current();
    // Installs a prompt (not owned) over the default; nullptr removes it.
    static void install(Prompt *prompt);
    // The prompt used while none is installed (not owned); nullptr: the console.
    static void setDefault(Prompt *prompt);
};

// The common case: a failure message with the exclamation icon and an OK button.
void showError(const QString &text, const QString &title = QStringLiteral("Error"));

// Installs a prompt for the lifetime of the guard and restores the previous one.
class ScopedPrompt
{
public:
    explicit ScopedPrompt(Prompt &prompt);
    ~ScopedPrompt();
    ScopedPrompt(const ScopedPrompt &) = delete;
    ScopedPrompt &operator=(const ScopedPrompt &) = delete;

private:
    Prompt *m_previous;
};
