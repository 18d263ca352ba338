#include "TPageDialogPolicy.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <utility>

#include "PageDialog.h"
#include "ProcessState.h"
#include "TOpenDialogs.h"
#include "BrowserLog.h"

namespace {

// The engine asks its leave-page question through the confirmation call, with this text.
QString EngineLeavePageText()
{
    return QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

const QString LeavePageText = QStringLiteral("要离开此网页吗？\n系统可能不会保存您所做的更改。");
const QString ReloadPageText = QStringLiteral("要重新加载此网站吗？\n系统可能不会保存您所做的更改。");

} // namespace

bool TPageDialogPolicy::isLeavePageQuestion(const QString &message)
{
    return message == EngineLeavePageText();
}

TPageDialogPolicy::TPageDialogPolicy(QWebEnginePage *page)
    : QObject(page)
    , m_page(page)
{
    connect(page, &QWebEnginePage::urlChanged, this, &TPageDialogPolicy::onUrlChanged);
    // A reload that was not stopped by the page's question has begun: what comes later is no
    // longer asked for it.
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_reloading = false; });
    // A page whose renderer died waits for nothing: its question goes at once, so that the page
    // can be reloaded. The engine tells of the death only once the question is answered, so the
    // renderer is also watched while a question is open.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (m_dialog)
            m_dialog->reject();
    });
    m_rendererWatch.setInterval(RendererWatchMs);
    connect(&m_rendererWatch, &QTimer::timeout, this, [this] {
        if (m_dialog && ProcessHasEnded(m_rendererPid))
            m_dialog->reject();
    });
}

void TPageDialogPolicy::alert(const QUrl &origin, const QString &message)
{
    ask(TScriptDialog::Alert, origin, message, QString(), nullptr);
}

void TPageDialogPolicy::reloadRequested()
{
    m_reloading = true;
}

bool TPageDialogPolicy::confirm(const QUrl &origin, const QString &message)
{
    // The engine asks the same before a reload as before leaving; the reload is known here.
    if (isLeavePageQuestion(message)) {
        const bool reloading = std::exchange(m_reloading, false);
        return reloading ? ask(TScriptDialog::ReloadPage, origin, ReloadPageText, QString(), nullptr)
                         : ask(TScriptDialog::LeavePage, origin, LeavePageText, QString(), nullptr);
    }
    return ask(TScriptDialog::Confirm, origin, message, QString(), nullptr);
}

bool TPageDialogPolicy::prompt(const QUrl &origin, const QString &message, const QString &defaultText,
                            QString *result)
{
    return ask(TScriptDialog::Prompt, origin, message, defaultText, result);
}

bool TPageDialogPolicy::ask(TScriptDialog::Kind kind, const QUrl &origin, const QString &message,
                         const QString &defaultText, QString *result)
{
    // The quiet answer: what a page gets when nobody is asked. Leaving is never blocked.
    const bool quietAnswer
        = kind == TScriptDialog::Alert || kind == TScriptDialog::LeavePage || kind == TScriptDialog::ReloadPage;
    const QString key = originKey(origin);
    QWebEngineView *view = QWebEngineView::forPage(m_page);
    if (m_mode == Silent || m_dialog || m_suppressed.contains(key) || !TOpenDialogs::mayRaiseOver(view)) {
        const char *why = m_mode == Silent ? "the host asks for no page dialogs"
            : m_dialog                     ? "another of the page's dialogs is open"
            : m_suppressed.contains(key)   ? "the user stopped this site's dialogs"
                                           : "a question holds the pages";
        qCDebug(lcBrowser).noquote() << "page dialog" << kind << "from" << key << "answered quietly (" << quietAnswer
                                     << "):" << why;
        return quietAnswer;
    }

    QPointer<TScriptDialog> dialog = new TScriptDialog(kind, view ? view->window() : nullptr);
    m_dialog = dialog;
    dialog->setMessage(message);
    dialog->setPromptText(defaultText);
    dialog->offerSuppression(m_sinceLastClosed.isValid() && m_lastOrigin == key
                             && m_sinceLastClosed.elapsed() < LoopIntervalMs);

    m_rendererPid = m_page->renderProcessPid();
    m_rendererWatch.start();
    const int answer = RunPageDialog(dialog, view);
    m_rendererWatch.stop();
    // The window may have taken the dialog with it while it was open.
    if (!dialog) {
        qCDebug(lcBrowser).noquote() << "page dialog" << kind << "from" << key
                                     << "answered quietly: its window closed while it was open";
        return quietAnswer;
    }

    const bool accepted = kind == TScriptDialog::Alert || answer == QDialog::Accepted;
    if (result && accepted)
        *result = dialog->promptText();
    const bool suppressed = dialog->suppressionChosen();
    if (suppressed) {
        qCDebug(lcBrowser).noquote() << "further page dialogs from" << key << "stopped by the user";
        m_suppressed.insert(key);
    }
    delete dialog;

    m_lastOrigin = key;
    m_sinceLastClosed.start();
    return accepted;
}

QString TPageDialogPolicy::originKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

void TPageDialogPolicy::onUrlChanged(const QUrl &url)
{
    const QString key = originKey(url);
    if (key == m_pageOrigin)
        return;
    m_pageOrigin = key;
    m_suppressed.clear();
    m_sinceLastClosed.invalidate();
}
