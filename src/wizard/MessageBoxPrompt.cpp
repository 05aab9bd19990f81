#include "wizard/MessageBoxPrompt.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

// A key held down as the box comes up (Enter on Finish or Next, held a
// moment longer) repeats into it: only a key pressed on the box answers it,
// so that no message goes by unread. The window system's repeats are
// releases and presses at the same moment; Qt marks them as repeats, but
// for the first one of a key held down, which it may not tell. (A platform
// that gives no time at all, 0, is taken at Qt's word.)
class HeldKeysPassOver : public QObject
{
public:
    explicit HeldKeysPassOver(QWidget &box) : m_box(box) { qApp->installEventFilter(this); }
    ~HeldKeysPassOver() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *widget = qobject_cast<QWidget *>(receiver);
        if (!widget || (widget != &m_box && !m_box.isAncestorOf(widget)))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyRelease) {
            m_releasedAt.insert(key->key(), key->timestamp());
            return false;
        }
        const auto released = m_releasedAt.constFind(key->key());
        return key->isAutoRepeat()
               || (key->timestamp() != 0 && released != m_releasedAt.cend() && *released == key->timestamp());
    }

private:
    QWidget &m_box;
    QHash<int, quint64> m_releasedAt; // by key: when it was last released
};

} // namespace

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
    const HeldKeysPassOver heldKeys(box);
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
