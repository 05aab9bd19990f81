#pragma once

// vellora-import: plays the part of a presentation program's macro. It runs
// the plug-in's wizard (in its windows, or unattended), reads every imported
// item through the plug-in's accessors and writes the result (object files
// and manifest.json). Returns the exit status. The program's main is this
// call alone; it lives in a library so that a test can run the same program
// with the HTTP component's time-outs scaled down.
int runImportProgram(int argc, char *argv[]);
