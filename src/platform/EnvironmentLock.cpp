#include "EnvironmentLock.h"

QReadWriteLock &EnvironmentLock()
{
    // Recursive: starting the engine may come back to itself through a page's set-up.
    static QReadWriteLock lock(QReadWriteLock::Recursive);
    return lock;
}
