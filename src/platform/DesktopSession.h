#pragma once

// Without a desktop session to show its windows on, Qt ends the program with its own words
// ("Reinstalling the application may fix this problem") and a core dump. The program says what is
// missing instead, in Chinese and English, and ends with exit code 1.

// The text the program ends with when there is no desktop to show its windows on.
const char *NoDesktopText();

// True when no windowing system Qt would try can be reached: no DISPLAY for X11 and no Wayland
// socket, and no other platform chosen through QT_QPA_PLATFORM. Asked before the application is made.
bool DesktopSessionMissing();

// While the application is made: a display that is named but cannot be opened (no X server on
// DISPLAY) ends the program with NoDesktopText() after Qt's own reason, instead of Qt's abort.
void ExplainDesktopFailures(bool on);
