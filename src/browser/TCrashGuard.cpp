#include "TCrashGuard.h"

#include <QTimer>
#include <QWebEngineView>

#include "TPageStoppedNotice.h"
#include "BrowserLog.h"

TCrashGuard::TCrashGuard(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
    , m_notice(new TPageStoppedNotice(view))
{
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, &TCrashGuard::renderProcessTerminated);
    connect(m_notice, &TPageStoppedNotice::reloadRequested, this, &TCrashGuard::reloadByUser);
    // Whatever loads the page again (F5, a link) takes the notice away.
    connect(view->page(), &QWebEnginePage::loadStarted, m_notice, &QWidget::hide);
}

void TCrashGuard::renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    qCDebug(lcBrowser) << "page's renderer ended:" << status << "exit code" << exitCode;
    const bool repeated = m_lastCrash.isValid() && m_lastCrash.elapsed() < RepeatWindowMs;
    m_lastCrash.start();
    if (repeated) {
        qCDebug(lcBrowser) << "page's renderer ended again within" << RepeatWindowMs / 1000
                           << "s: not reloaded, the page-stopped notice shown";
        m_notice->showOver(m_view);
        return;
    }
    // Not from inside the engine's own notification.
    QTimer::singleShot(0, this, [this] {
        qCDebug(lcBrowser) << "page's renderer ended: the page is reloaded once";
        m_view->reload();
    });
}

void TCrashGuard::reloadByUser()
{
    m_lastCrash.invalidate();
    m_notice->hide();
    m_view->reload();
}
