#include "InterruptedWindows.h"

#include "InterruptWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>

namespace {

void rejectLater(QDialog *dialog)
{
    // From the event loop, once the dialog has come up (or its exec() has begun).
    QMetaObject::invokeMethod(
        dialog,
        [dialog] {
            if (dialog->isVisible())
                dialog->reject();
        },
        Qt::QueuedConnection);
}

// Once installed, rejects each dialog as it shows.
class DialogRejecter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow())
                rejectLater(dialog);
        }
        return false;
    }
};

void rejectOpenDialogs()
{
    // Rejecting one dialog may close or delete others: collect them first.
    QList<QPointer<QDialog>> open;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible())
            open.append(dialog);
    }
    for (const QPointer<QDialog> &dialog : std::as_const(open)) {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace

void rejectDialogsWhenInterrupted(InterruptWatcher &interrupts)
{
    auto *rejecter = new DialogRejecter(&interrupts);
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, rejecter, [rejecter] {
        qApp->installEventFilter(rejecter); // installed once: a second time changes nothing
        rejectOpenDialogs();
    });
}
