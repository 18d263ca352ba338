#include "TPageHangWatch.h"

#include <QWebEngineScript>
#include <QWebEngineView>

#include "PageDialog.h"
#include "TPageHold.h"
#include "TUnresponsiveDialog.h"
#include "BrowserLog.h"

TPageHangWatch::TPageHangWatch(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    m_probeTimer.setInterval(ProbeIntervalMs);
    connect(&m_probeTimer, &QTimer::timeout, this, &TPageHangWatch::probe);
    m_probeTimer.start();
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(UnresponsiveAfterMs);
    connect(&m_deadline, &QTimer::timeout, this, &TPageHangWatch::overdue);

    QWebEnginePage *page = view->page();
    // A question sent before a navigation may go with the document it was sent to: ask again.
    connect(page, &QWebEnginePage::loadStarted, this, &TPageHangWatch::forgetProbe);
    connect(page, &QWebEnginePage::urlChanged, this, &TPageHangWatch::forgetProbe);
    // A renderer that died answers nothing; the crash guard takes over.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        forgetProbe();
        closeQuestion();
    });
}

bool TPageHangWatch::pageCanAnswer() const
{
    // Disabled: the page waits on one of its dialogs (alert, file, print), in which its script stands still.
    return m_view->isEnabled() && m_view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Active
        && m_view->page()->renderProcessPid() > 0;
}

void TPageHangWatch::probe()
{
    if (m_waiting || !pageCanAnswer())
        return;
    m_waiting = true;
    const quint64 probe = ++m_probe;
    m_deadline.start();
    const QPointer<TPageHangWatch> watch(this);
    m_view->page()->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                                  [watch, probe](const QVariant &result) {
                                      // Nothing comes back when the document went away meanwhile.
                                      if (watch && result.isValid())
                                          watch->answered();
                                      else if (watch && watch->m_probe == probe)
                                          watch->forgetProbe();
                                  });
}

void TPageHangWatch::answered()
{
    if (m_question)
        qCDebug(lcBrowser) << "the unresponsive page answers again: its question goes";
    m_waiting = false;
    m_deadline.stop();
    closeQuestion();
}

void TPageHangWatch::forgetProbe()
{
    m_waiting = false;
    m_deadline.stop();
}

void TPageHangWatch::overdue()
{
    // Not over a question of the program's, nor while the page or the engine waits on a page's
    // dialog: later.
    if (m_question || TPageHold::active() || PageDialogRunning() || !pageCanAnswer()) {
        m_deadline.start();
        return;
    }
    qCDebug(lcBrowser) << "the page has not answered for" << UnresponsiveAfterMs / 1000 << "s: asked whether to wait";
    ask();
}

void TPageHangWatch::ask()
{
    auto *question = new TUnresponsiveDialog(m_view->window());
    question->setAttribute(Qt::WA_DeleteOnClose);
    m_question = question;
    // Wait: the page has as long again before it is asked about once more.
    connect(question, &QDialog::rejected, this, [this] {
        if (m_waiting)
            m_deadline.start();
    });
    connect(question, &TUnresponsiveDialog::reloadRequested, this, [this] {
        qCDebug(lcBrowser) << "the unresponsive page is loaded again, as the user chose";
        forgetProbe();
        Q_EMIT reloadRequested();
    });
    question->show();
    question->raise();
    question->activateWindow();
}

void TPageHangWatch::closeQuestion()
{
    // Closed as answered by the page: neither Wait nor Reload.
    if (m_question) {
        m_question->disconnect(this);
        m_question->close();
    }
}
