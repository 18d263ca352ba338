#include "TCrashGuard.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <utility>
#include <QWebEngineSettings>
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
    // Whatever loads the page again (a link, the page's own script) takes the notice away; the
    // empty content put in place of the dead page does not.
    connect(view->page(), &QWebEnginePage::loadStarted, this, [this] {
        if (m_replacingDeadPage)
            return;
        m_notice->hide();
        m_reloadedNotice->hide();
    });
    // The engine gives the keyboard to the widget it makes for the content put in place of the dead
    // page, hidden under the notice: it belongs on the notice's button meanwhile.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_notice->isVisible() && m_view->isAncestorOf(now))
            m_notice->Button_Reload()->setFocus(Qt::OtherFocusReason);
    });
    // The reload after a crash has come to its end: the page says why it was loaded again.
    connect(view->page(), &QWebEnginePage::loadFinished, this, [this] {
        if (std::exchange(m_replacingDeadPage, false)) {
            m_view->page()->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, m_focusOnNavigation);
            m_notice->showOver(m_view);
            return;
        }
        if (std::exchange(m_reloadingAfterCrash, false))
            m_reloadedNotice->showAbovePage();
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
        m_stoppedUrl = m_view->url();
        // Not from inside the engine's own notification.
        QTimer::singleShot(0, this, &TCrashGuard::replaceDeadPage);
        return;
    }
    // Not from inside the engine's own notification.
    QTimer::singleShot(0, this, [this] {
        qCDebug(lcBrowser) << "page's renderer ended: the page is reloaded once";
        m_view->reload();
        m_reloadingAfterCrash = true;
    });
}

// The engine keeps the accessible objects of a page whose renderer died and was not replaced, and
// a screen reader's question about one of them (the element it was on, as the keyboard moves) ends
// the program inside the engine. Empty content in a new renderer gives the page a new tree; the
// notice comes over it once it is there (the keyboard, and a screen reader, go to the notice last)
// and keeps the page's address.
void TCrashGuard::replaceDeadPage()
{
    m_replacingDeadPage = true;
    // The keyboard stays on the notice's button.
    QWebEngineSettings *settings = m_view->page()->settings();
    m_focusOnNavigation = settings->testAttribute(QWebEngineSettings::FocusOnNavigationEnabled);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Of the page's own site, so that its address loads into the same renderer.
    m_view->setHtml(QString(), m_stoppedUrl);
}

void TCrashGuard::reloadByUser()
{
    m_lastCrash.invalidate();
    if (std::exchange(m_replacingDeadPage, false))
        m_view->page()->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, m_focusOnNavigation);
    m_notice->hide();
    if (m_stoppedUrl.isValid())
        m_view->load(std::exchange(m_stoppedUrl, QUrl()));
    else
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
