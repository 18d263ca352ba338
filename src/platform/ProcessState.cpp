/*
 * Asks the system whether a process is gone, and trims the C library's heap; neither function
 * keeps state between calls.
 */
#include "ProcessState.h"

#include <QFile>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <cerrno>
#include <signal.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool ProcessHasEnded(qint64 pid)
{
    if (pid <= 0)
        return false;
#if defined(Q_OS_WIN)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // An invalid parameter means no process has this id; any other error, such as denied access,
    // proves nothing.
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
#elif defined(Q_OS_UNIX)
#if defined(Q_OS_LINUX)
    // A killed child stays a zombie until its parent reaps it; it has ended all the same.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The name in parentheses may itself contain ')', so the last one counts: in "7 (a) b) Z"
        // it is at 7, the state at 9.
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && line.size() > close + 2 && (line.at(close + 2) == 'Z' || line.at(close + 2) == 'X');
    }
#endif
    // Signal 0 only probes; EPERM would mean the process exists.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    return false;
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
