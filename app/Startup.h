#pragma once

#include "Main_Frm.h"

// Runs the program: application set-up, the maximised main window, the event loop.
// Returns the exit code. The caller has already called PrepareBrowserEngine().
int RunProgram(char *programName, const TForm_Main::Settings &settings);
