/*
 * Carries a signal from its handler into Qt's event loop. The handler writes one byte into a
 * socket pair, the notifier on the other end wakes readSignal(), and that emits endRequested().
 * The pair belongs to the whole process because a handler has no object to reach, so a second
 * object would overwrite the first one's descriptors.
 */
#include "TEndSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "PlatformLog.h"

#ifdef Q_OS_UNIX

namespace {

constexpr int EndSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] read by the notifier.
int s_pipe[2] = {-1, -1};

void onEndSignal(int signalNumber)
{
    // Only what is safe in a signal handler: write() never blocks here (the socket does not
    // block), and errno is the interrupted code's.
    const int savedErrno = errno;
    const char number = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &number, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : EndSignalNumbers)
        ::sigaction(number, &action, nullptr);
}

} // namespace

TEndSignals::TEndSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0) {
        qCWarning(lcPlatform) << "end signals are not handled: no socket pair:" << strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TEndSignals::readSignal);
    setHandler(onEndSignal);
}

TEndSignals::~TEndSignals()
{
    // Without a notifier the constructor stopped early and installed no handler.
    if (!m_notifier)
        return;
    // The handlers go before the sockets close, or a late signal would write to a closed
    // descriptor.
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void TEndSignals::readSignal()
{
    char number = 0;
    // One wake-up can stand for several signals; the loop ends when the non-blocking read finds
    // nothing more.
    while (::read(s_pipe[1], &number, 1) == 1) {
        qCDebug(lcPlatform) << "ended by signal" << int(number);
        Q_EMIT endRequested(int(number));
    }
}

#else

TEndSignals::TEndSignals(QObject *parent)
    : QObject(parent)
{
}

TEndSignals::~TEndSignals() = default;

void TEndSignals::readSignal() {}

#endif
