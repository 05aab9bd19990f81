/*
 * Records every message shown and answers from the queue of set answers, else No to a Yes/No
 * question and Ok otherwise.
 */
#include "platform/RecordingPrompt.h"

#include <QStringList>

Prompt::Answer RecordingPrompt::show(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    m_messages.append({text, title, buttons, icon});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

QStringList RecordingPrompt::texts() const
{
    QStringList result;
    for (const Message &m : m_messages)
        result.append(m.text);
    return result;
}
