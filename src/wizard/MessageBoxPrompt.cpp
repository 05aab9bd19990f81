#include "wizard/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>

Prompt::Answer MessageBoxPrompt::show(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return m_console.show(text, title, buttons, icon);
    const bool question = buttons == Buttons::YesNo;
    QMessageBox box(icon == Icon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon, title, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    // The texts come from the server too: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    const int pressed = box.exec();
    if (!question)
        return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void MessageBoxPrompt::installAsDefault()
{
    static MessageBoxPrompt messageBoxes;
    Prompt::setDefault(&messageBoxes);
}
