#pragma once

class InterruptWatcher;

// In its windows, Ctrl-C and SIGTERM end the wizard as its Cancel buttons
// do: every dialog on screen is rejected (a page of the wizard, the chooser
// over the summary page, a message box), and so is every dialog that comes
// up afterwards (a chooser that was still filling, a message the ending run
// shows), so that the course sees Cancel wherever it waits and the run ends.
void rejectDialogsWhenInterrupted(InterruptWatcher &interrupts);
