/*
 * Shows one prompt as a modal Qt message box over the active window and maps the button pressed
 * back to a Prompt answer.
 */
#include "platform/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Icon::None, and any value the switch does not name, leaves the box without an icon.
QMessageBox::Icon toQtIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Exclamation:
        return QMessageBox::Warning;
    case Prompt::Icon::Information:
        return QMessageBox::Information;
    case Prompt::Icon::Question:
        return QMessageBox::Question;
    case Prompt::Icon::Critical:
        return QMessageBox::Critical;
    case Prompt::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Prompt::Answer MessageBoxPrompt::show(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    const bool question = buttons == Buttons::YesNo;
    QMessageBox box(toQtIcon(icon), title, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    // The texts come from the server too: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    // With Yes as the default button, pressing Enter on a question answers Yes.
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    const int pressed = box.exec();
    // A box without Yes and No has only OK, so whatever closes it counts as Ok.
    if (!question)
        return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}
