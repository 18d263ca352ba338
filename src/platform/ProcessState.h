#pragma once

#include <QtGlobal>

// Whether the process `pid` has ended (also when it is a zombie nobody has reaped yet).
// False when that cannot be told.
bool ProcessHasEnded(qint64 pid);
