#include "wizard/BusyForm.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// What the user does to a window: pointer buttons, the wheel, keys (and the
// access keys and shortcuts made from them), context menus, touches and the
// close box.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyForm::BusyForm(QWidget &form)
    : m_form(form)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyForm::~BusyForm()
{
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool BusyForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || !isUserInput(event->type()))
        return false;
    if (static_cast<QWidget *>(watched)->window() != &m_form)
        return false;
    // Ignored as well as dropped: a close event left accepted would still
    // close the window.
    event->ignore();
    return true;
}
