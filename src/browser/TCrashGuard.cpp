#include "TCrashGuard.h"

#include <QTimer>
#include <utility>
#include <QWebEngineView>

#include "TPageReloadedNotice.h"
#include "TPageStoppedNotice.h"
#include "BrowserLog.h"

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

TCrashGuard::TCrashGuard(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
    , m_notice(new TPageStoppedNotice(view))
    , m_reloadedNotice(new TPageReloadedNotice(view))
{
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, &TCrashGuard::renderProcessTerminated);
    connect(m_notice, &TPageStoppedNotice::reloadRequested, this, &TCrashGuard::reloadByUser);
    // Whatever loads the page again (F5, a link) takes the notice away.
    connect(view->page(), &QWebEnginePage::loadStarted, m_notice, &QWidget::hide);
    connect(view->page(), &QWebEnginePage::loadStarted, m_reloadedNotice, &QWidget::hide);
    // The reload after a crash has come to its end: the page says why it was loaded again.
    connect(view->page(), &QWebEnginePage::loadFinished, this, [this] {
        if (std::exchange(m_reloadingAfterCrash, false))
            m_reloadedNotice->showOverPage();
    });
}

void TCrashGuard::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    qCDebug(lcBrowser) << "page's renderer ended:" << status << "exit code" << exitCode;
    if (std::exchange(m_endingStuckRenderer, false)) {
        QTimer::singleShot(0, this, [this] { m_view->reload(); });
        return;
    }
    const bool repeated = m_lastCrash.isValid() && m_lastCrash.elapsed() < RepeatWindowMs;
    m_lastCrash.start();
    if (repeated) {
        qCDebug(lcBrowser) << "page's renderer ended again within" << RepeatWindowMs / 1000
                           << "s: not reloaded, the page-stopped notice shown";
        m_reloadingAfterCrash = false;
        m_reloadedNotice->hide();
        m_notice->showOver(m_view);
        return;
    }
    // Not from inside the engine's own notification.
    QTimer::singleShot(0, this, [this] {
        qCDebug(lcBrowser) << "page's renderer ended: the page is reloaded once";
        m_view->reload();
        m_reloadingAfterCrash = true;
    });
}

void TCrashGuard::reloadByUser()
{
    m_lastCrash.invalidate();
    m_notice->hide();
    m_view->reload();
}

void TCrashGuard::reloadStuckPage()
{
    // The renderer's own thread is in the page's script: nothing sent to it is heard, a reload
    // included, until the process goes.
    const qint64 pid = m_view->page()->renderProcessPid();
#ifdef Q_OS_UNIX
    if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0) {
        m_endingStuckRenderer = true;
        return;
    }
#endif
    m_view->reload();
}
