// vellora-import as it is, but for the HTTP component's time unit: the
// milliseconds that VELLORA_TIME_UNIT_MS names in place of a second, set as
// the application object comes up, before any request. Every time-out of
// the program is scaled alike, so a test can run it against servers that
// stay silent or trickle without waiting for a real time-out. Without the
// variable the unit stays a second.

#include "ImportProgram.h"

#include "platform/http/Inet.h"

#include <QCoreApplication>

#include <chrono>

namespace {

void setTimeUnit()
{
    bool ok = false;
    const int milliseconds = qEnvironmentVariableIntValue("VELLORA_TIME_UNIT_MS", &ok);
    if (ok && milliseconds > 0)
        Inet::instance().setTimeUnit(std::chrono::milliseconds(milliseconds));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setTimeUnit)

int main(int argc, char *argv[])
{
    return runImportProgram(argc, argv);
}
