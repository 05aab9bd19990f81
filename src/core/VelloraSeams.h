#pragma once

#include "core/Vellora.h"

class Screens;

// Gives a Vellora object other pages than the Qt forms: the unattended pages
// of a command-line run, the scripted pages of tests. Internal to the
// library and its own programs; a host always gets the forms.
struct VelloraSeams
{
    // `screens` (not owned) must outlive every run of `vellora`.
    static void attachScreens(Vellora &vellora, Screens &screens);
    // A program's own stop (Ctrl-C, SIGTERM): abandons the request under
    // way, during a run or while the program reads objects after it; the
    // fetch raises RequestCancelled, as after the progress display's Cancel.
    static void cancelRequest(Vellora &vellora);
};
