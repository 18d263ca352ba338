#include "TPageHangWatch.h"

#include <QChildEvent>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "TOpenDialogs.h"
#include "TUnresponsiveDialog.h"
#include "BrowserLog.h"

TPageHangWatch::TPageHangWatch(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    m_probeTimer.setInterval(ProbeIntervalMs);
    connect(&m_probeTimer, &QTimer::timeout, this, &TPageHangWatch::tick);
    m_deadline.setSingleShot(true);
    // Not a moment before: the page has as long as it is promised (a coarse timer may end early).
    m_deadline.setTimerType(Qt::PreciseTimer);
    m_deadline.setInterval(UnresponsiveAfterMs);
    connect(&m_deadline, &QTimer::timeout, this, &TPageHangWatch::overdue);

    QWebEnginePage *page = view->page();
    // A question sent before a navigation may go with the document it was sent to: ask again.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        forgetProbe();
        activity();
    });
    connect(page, &QWebEnginePage::urlChanged, this, &TPageHangWatch::forgetProbe);
    connect(page, &QWebEnginePage::loadProgress, this, &TPageHangWatch::activity);
    connect(page, &QWebEnginePage::loadFinished, this, &TPageHangWatch::activity);
    // A renderer that died answers nothing; the crash guard takes over.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        forgetProbe();
        closeQuestion();
    });

    // The engine draws the page, and takes its keys and clicks, in a child widget that it creates
    // (again, with a new renderer) later.
    view->installEventFilter(this);
    for (QWidget *child : view->findChildren<QWidget *>())
        watchWidget(child);
}

void TPageHangWatch::watchWidget(QWidget *widget)
{
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

bool TPageHangWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                watchWidget(child);
        break;
    case QEvent::KeyPress:
        m_lastKey.start();
        Q_FALLTHROUGH();
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // Input the page is to answer: asked at once whether it still does (once in a while, for
        // a user who types on).
        if (watched != m_view) {
            activity();
            if (!m_probeSent.isValid() || m_probeSent.elapsed() >= ProbeIntervalMs)
                probe();
        }
        break;
    default:
        break;
    }
    return false;
}

void TPageHangWatch::activity()
{
    m_lastActivity.start();
    // While a question is out, its deadline watches the page.
    if (!m_waiting && !m_probeTimer.isActive())
        m_probeTimer.start();
}

void TPageHangWatch::tick()
{
    // All has been still for a while: nothing is asked until something happens again.
    if (!m_waiting && m_lastActivity.elapsed() >= WatchAfterActivityMs) {
        m_probeTimer.stop();
        return;
    }
    probe();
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
    // Nothing more to ask on a timer until this is answered: the deadline watches it.
    m_probeTimer.stop();
    m_probeSent.start();
    const quint64 probe = ++m_probe;
    m_deadline.start(UnresponsiveAfterMs);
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
    forgetProbe();
    closeQuestion();
}

void TPageHangWatch::forgetProbe()
{
    m_waiting = false;
    m_deadline.stop();
    // Watched on while something happened lately (answered after a busy spell, say).
    if (m_lastActivity.isValid() && m_lastActivity.elapsed() < WatchAfterActivityMs && !m_probeTimer.isActive())
        m_probeTimer.start();
}

void TPageHangWatch::overdue()
{
    // Not over a question of the program's, nor while the page or the engine waits on a page's
    // dialog: later.
    const TOpenDialogs *owner = TOpenDialogs::of(m_view);
    if (m_question || (owner && !owner->mayAskUnresponsive()) || !pageCanAnswer()) {
        m_deadline.start(UnresponsiveAfterMs);
        return;
    }
    qCDebug(lcBrowser) << "the page has not answered for" << m_probeSent.elapsed() / 1000 << "s: asked whether to wait";
    ask();
}

void TPageHangWatch::ask()
{
    auto *question = new TUnresponsiveDialog(m_view->window());
    question->setAttribute(Qt::WA_DeleteOnClose);
    m_question = question;
    if (TOpenDialogs *owner = TOpenDialogs::of(m_view))
        owner->opened(question, TOpenDialogs::Kind::Unresponsive);
    // Wait: the page has as long again as it has already hung before it is asked about once more.
    connect(question, &QDialog::rejected, this, [this] {
        if (m_waiting)
            m_deadline.start(int(qMax<qint64>(UnresponsiveAfterMs, m_probeSent.elapsed())));
    });
    connect(question, &TUnresponsiveDialog::reloadRequested, this, [this] {
        qCDebug(lcBrowser) << "the unresponsive page is loaded again, as the user chose";
        forgetProbe();
        Q_EMIT reloadRequested();
    });
    // Keys meant for the page are not its answer: while the user types, or works in another
    // window, it comes up without the keyboard.
    const bool typing = m_lastKey.isValid() && m_lastKey.elapsed() < TypingPauseMs;
    const bool takeKeyboard = !typing && m_view->window()->isActiveWindow();
    question->setAttribute(Qt::WA_ShowWithoutActivating, !takeKeyboard);
    question->show();
    question->raise();
    if (takeKeyboard)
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
