// Creates the plug-in object as a host does and checks what it answers
// before any wizard ran.

#include <core/Vellora.h>
#include <item/Item.h>
#include <platform/NumberedError.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Vellora vellora;
    if (vellora.returnNumItems() != 0) {
        std::puts("returnNumItems before any run is not 0");
        return 1;
    }
    try {
        vellora.getItem(1);
        std::puts("getItem before any run did not raise");
        return 1;
    } catch (const NumberedError &e) {
        if (e.number() != 9) {
            std::printf("getItem raised %d instead of 9\n", int(e.number()));
            return 1;
        }
    }
    // An unsupported host version is refused with a message (on standard
    // error without a widget application) and never raises.
    if (vellora.startWizard(8)) {
        std::puts("startWizard(8) was accepted");
        return 1;
    }
    std::puts("consumer ok");
    return 0;
}
