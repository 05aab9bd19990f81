// One unattended run's welcome page, over and over: remembers the URLs
// "PREFIX-1.example" ... "PREFIX-COUNT.example" as the page remembers the URL
// it is given, in the settings store of SETTINGS_DIR. It prints "ready" and
// waits for a line on standard input before it starts, so that a test can
// start several at once.
//
//   vellora-remember-urls SETTINGS_DIR PREFIX COUNT
//
// Exit status: 0 every URL remembered, 1 one could not be, 2 usage error.

#include "UnattendedScreens.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool countOk = false;
    const int count = arguments.size() == 4 ? arguments.at(3).toInt(&countOk) : 0;
    if (!countOk)
        return 2;
    qvRegUtils::setStoreFolder(arguments.at(1));

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;

    for (int i = 1; i <= count; ++i) {
        const QString url = arguments.at(2) + u'-' + QString::number(i) + QStringLiteral(".example");
        UnattendedScreens screens({url, true, true}, stderr);
        screens.welcome().show(11);
        if (screens.welcome().bCancel())
            return 1;
    }
    return 0;
}
