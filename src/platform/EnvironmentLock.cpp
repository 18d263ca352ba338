#include "EnvironmentLock.h"

QReadWriteLock &EnvironmentLock()
{
    // Recursive: a view's engine start holds it across the page's whole set-up, and a second view
    // started from within that on the same thread must not deadlock on it.
    static QReadWriteLock lock(QReadWriteLock::Recursive);
    return lock;
}
