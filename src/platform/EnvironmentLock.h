#pragma once

#include <QReadWriteLock>

// Some libraries read the process environment with a bare getenv, outside Qt's own guard:
// fontconfig, FreeType and HarfBuzz as they set themselves up. Work off the GUI thread that may
// set them up holds this for reading; code that may add to the environment (the engine, as it
// starts) holds it for writing. Adding a variable moves the environment's array, and a bare
// getenv on another thread would then read freed memory. It lets the caption worker
// (TSkinCaptionText) set up the fonts off the GUI thread, which saves the main window 16 ms before
// it shows.
QReadWriteLock &EnvironmentLock();
