#pragma once

#include "platform/Prompt.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Records every message and answers from a queue of scripted answers (OK for
// an OK box, No for a question once the queue is empty).
class RecordingPrompt : public Prompt
{
public:
    struct Message
    {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
        bool operator==(const Message &) const = default;
    };

    Answer show(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        m_messages.append({text, title, buttons, icon});
        if (!m_answers.isEmpty())
            return m_answers.dequeue();
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }

    void answerNext(Answer answer) { m_answers.enqueue(answer); }
    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const
    {
        QStringList result;
        for (const Message &m : m_messages)
            result.append(m.text);
        return result;
    }
    void clear()
    {
        m_messages.clear();
        m_answers.clear();
    }

private:
    QList<Message> m_messages;
    QQueue<Answer> m_answers;
};
