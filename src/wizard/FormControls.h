#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>

// Making a form's controls: each gets the name a test or the host finds it
// by and, when given, its place (Twips::rect).
namespace FormControls {

template<typename Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

template<typename Control>
Control *placed(Control *control, const char *name, const QRect &geometry)
{
    named(control, name)->setGeometry(geometry);
    return control;
}

inline QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name);
}

inline QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    return placed(new QPushButton(caption, parent), name, geometry);
}

} // namespace FormControls
