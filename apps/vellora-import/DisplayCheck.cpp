/*
 * Reads the three display variables and decides whether a widget application could open windows;
 * on Unix-like systems other than macOS and Android the answer follows QT_QPA_PLATFORM or the
 * display variables, elsewhere it is always yes.
 */
#include "DisplayCheck.h"

#include <QStringList>

DisplayEnvironment DisplayEnvironment::current()
{
    return {qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
            qEnvironmentVariable("WAYLAND_DISPLAY")};
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)

namespace {

bool platformCanDraw(const QString &platform, const DisplayEnvironment &environment)
{
    // Arguments follow the name: "xcb:nomitshm", "offscreen:size=800x600".
    const QString name = platform.section(u':', 0, 0).trimmed();
    if (name == u"xcb")
        return !environment.x11Display.isEmpty();
    if (name.startsWith(u"wayland"))
        return !environment.waylandDisplay.isEmpty();
    // Any other named platform, such as offscreen or minimal, draws without a display server; an
    // empty name, as in ":size=800x600", does not.
    return !name.isEmpty();
}

} // namespace

bool displayAvailable(const DisplayEnvironment &environment)
{
    if (environment.qpaPlatform.trimmed().isEmpty())
        return !environment.x11Display.isEmpty() || !environment.waylandDisplay.isEmpty();
    const QStringList platforms = environment.qpaPlatform.split(u';', Qt::SkipEmptyParts);
    for (const QString &platform : platforms) {
        if (platformCanDraw(platform, environment))
            return true;
    }
    return false;
}

#else

bool displayAvailable(const DisplayEnvironment &)
{
    return true;
}

#endif
