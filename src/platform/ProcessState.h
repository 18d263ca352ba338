#pragma once

#include <QtGlobal>

// Whether the process `pid` has ended (also when it is a zombie nobody has reaped yet).
// False when that cannot be told.
bool ProcessHasEnded(qint64 pid);

// Hands the heap's free memory at its top and in its arenas back to the system. The allocator
// keeps what a closed page freed for later use; a program that opens a window now and then
// would carry it for the rest of the run. Does nothing where the allocator has no such call.
void ReturnFreedMemory();
