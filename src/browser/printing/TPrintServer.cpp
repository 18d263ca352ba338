#include "TPrintServer.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "BrowserLog.h"

#ifdef QUORNEL_CUPS
#include <cups/cups.h>
#endif

namespace {

constexpr int BoundMs = 4000;

#ifdef QUORNEL_CUPS
// Gives up a wait on the server: the question counts as unanswered.
int giveUp(http_t *, void *timedOut)
{
    *static_cast<bool *>(timedOut) = true;
    return 0;
}

// Runs on a worker thread, on a connection of its own with a bound, so the worker ends too.
TPrintServer::State askCups()
{
    QElapsedTimer clock;
    clock.start();
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, BoundMs, nullptr);
    if (!http) {
        // Refused at once: no server runs, and libcups says so at once to Qt's dialog as well.
        return clock.elapsed() >= BoundMs ? TPrintServer::State::NotAnswering : TPrintServer::State::Answers;
    }
    bool timedOut = false;
    httpSetTimeout(http, BoundMs / 1000.0, giveUp, &timedOut);
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    cupsFreeDests(count, dests);
    httpClose(http);
    qCDebug(lcBrowser) << "print server" << cupsServer() << (timedOut ? "did not answer" : "answered") << "in"
                       << clock.elapsed() << "ms," << count << "printers";
    return timedOut ? TPrintServer::State::NotAnswering : TPrintServer::State::Answers;
}
#endif

} // namespace

TPrintServer::TPrintServer(QObject *parent)
    : QObject(parent)
{
}

int TPrintServer::boundMs() { return BoundMs; }

void TPrintServer::ask()
{
    if (m_asking)
        return;
    m_asking = true;
#ifdef QUORNEL_CUPS
    QPointer<TPrintServer> self(this);
    QtConcurrent::run(askCups).then(this, [self](State state) {
        if (!self)
            return;
        self->m_asking = false;
        Q_EMIT self->answered(state);
    });
#else
    // Without CUPS the system's print dialog asks nobody that could stall.
    QMetaObject::invokeMethod(this, [this] {
        m_asking = false;
        Q_EMIT answered(State::Answers);
    }, Qt::QueuedConnection);
#endif
}
