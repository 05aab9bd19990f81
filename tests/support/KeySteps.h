#pragma once

#include <QApplication>
#include <QKeyCombination>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <QtTest>

// The steps of the forms' key tables, written as a user would tell them:
// "focus cmdCancel, Return" gives Cancel the focus and presses Enter.
namespace KeySteps {

// The steps of one row, separated by ", ".
inline QStringList split(const char *steps)
{
    return QString::fromUtf8(steps).split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// "focus <control>": the named control of the window gets the focus, as Tab
// gives it. False when the step is another kind.
inline bool focus(QWidget &window, const QString &step)
{
    if (!step.startsWith(u"focus "))
        return false;
    auto *control = window.findChild<QWidget *>(step.mid(6));
    if (!control)
        qFatal("no control %s", qPrintable(step.mid(6)));
    control->setFocus(Qt::TabFocusReason);
    return true;
}

// A key pressed on the window as the keyboard does it: the focused control
// gets it, or an open pop-up list, which holds the keyboard (the window
// system grabs it for the pop-up; the offscreen platform does not, so the key
// is sent to the pop-up's window). "Enter" is the keypad's.
inline void press(QWidget &window, const QString &name)
{
    static const QMap<QString, QKeyCombination> keys{
        {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Enter"), QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)},
        {QStringLiteral("Esc"), Qt::Key_Escape},
        {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Up"), Qt::Key_Up},
        {QStringLiteral("Home"), Qt::Key_Home},
        {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Alt+Down"), QKeyCombination(Qt::AltModifier, Qt::Key_Down)},
        {QStringLiteral("Alt+M"), QKeyCombination(Qt::AltModifier, Qt::Key_M)},
    };
    if (!keys.contains(name))
        qFatal("no key %s", qPrintable(name));
    QWidget *popup = QApplication::activePopupWidget();
    QTest::keyClick((popup ? popup : &window)->windowHandle(), keys[name].key(), keys[name].keyboardModifiers());
}

// The name of the control that has the focus: the nearest of `controls`
// that holds the focused widget, "none" when none does.
inline QString focusedControl(const QList<QWidget *> &controls)
{
    QWidget *focus = QApplication::focusWidget();
    while (focus && !controls.contains(focus))
        focus = focus->parentWidget();
    return focus ? focus->objectName() : QStringLiteral("none");
}

// Check marks as a row of 1 (ticked) and 0.
inline QString bits(const QList<bool> &flags)
{
    QString text;
    for (const bool flag : flags)
        text += flag ? u'1' : u'0';
    return text;
}

} // namespace KeySteps
