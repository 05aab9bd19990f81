#pragma once

#include <QString>

// Whether a widget application can open its windows here. Creating a
// QApplication without a display aborts the process, so this is asked
// before one is made.
struct DisplayEnvironment
{
    QString qpaPlatform;    // QT_QPA_PLATFORM
    QString x11Display;     // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY

    static DisplayEnvironment current();
};

// On Linux and the other X11 systems: a platform that draws without a
// display server (offscreen, minimal, linuxfb, eglfs, vnc ...) always can;
// xcb needs DISPLAY, wayland needs WAYLAND_DISPLAY, and without
// QT_QPA_PLATFORM either one will do. A list of platforms ("wayland;xcb")
// can when one of them can. Elsewhere there is always a display.
bool displayAvailable(const DisplayEnvironment &environment);
