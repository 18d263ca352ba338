#pragma once

#include <QStringList>

// Lines Qt and the engine print at every start that tell a user nothing: the engine's report of its
// set-up, and the notes that follow from choices the program made itself (no OpenGL on a machine
// without a GPU, no sandbox as root). Any other message still reaches the terminal, and a
// QT_LOGGING_RULES of the user's still turns the set-up report back on. The engine's own log, which it
// writes to the terminal itself, stays off unless "quornel.browser.engine.debug" is on.
// Call before the QApplication exists; `expectedLines` are dropped when they come word for word.
void FilterStartupLog(const QStringList &expectedLines);
