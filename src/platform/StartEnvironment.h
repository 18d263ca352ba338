#pragma once

#include <QProcessEnvironment>

// The environment the program was started with, before it set anything for itself or its engine
// (the engine's flags, its accessibility switch, the sandbox switch as root, a session bus address
// that keeps the engine from starting one). Programs of the desktop that it starts get this one:
// a mail program built on the same engine would otherwise run without its sandbox.
//
// RecordStartEnvironment is the first thing main() does; a later call changes nothing.
void RecordStartEnvironment();
// As recorded; the present environment where nothing was recorded.
QProcessEnvironment StartEnvironment();

// Where HOME is unset or empty, sets it to the account's home from the password database, as
// Chromium and GLib find it (Qt would take the file system's root for it). Called right after
// RecordStartEnvironment, before Qt or the engine reads it.
void SetHomeWhereUnset();
