#include "TNetworkRetry.h"

#include <QDateTime>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>
#include <algorithm>
#include <array>
#include <utility>

#include "BrowserLog.h"
#include "TPageRetryNotice.h"
#include "TWebPage.h"

namespace {

// The engine's network error codes for "no answer at all".
constexpr std::array NoAnswerErrors{
    -7,   // timed out
    -12,  // network suspended (the machine slept)
    -21,  // the network changed
    -100, // connection closed
    -101, // connection reset
    -102, // connection refused
    -103, // connection aborted
    -104, // connection failed
    -105, // name not resolved
    -106, // no network at all
    -109, // address unreachable
    -118, // connection timed out
    -130, // the proxy did not answer
    -137, // name resolution failed
    -324, // the server closed the connection without a word
};

// The engine's progress of a load whose server has not sent anything yet.
constexpr int NothingArrivedProgress = 10;

// Asks the server the page came from for its Retry-After, in the page's own origin (a HEAD: the
// page's address is not loaded again by it).
const QString RetryAfterScript = QStringLiteral(
    "(function () {"
    "  try {"
    "    var r = new XMLHttpRequest(); r.open('HEAD', location.href, false); r.send();"
    "    return r.getResponseHeader('Retry-After') || '';"
    "  } catch (e) { return ''; }"
    "})()");

int secondsOf(int ms)
{
    return (ms + 999) / 1000;
}

} // namespace

TNetworkRetry::TNetworkRetry(QWebEngineView *view, Mode mode)
    : QWebEngineUrlRequestInterceptor(view)
    , m_view(view)
    , m_mode(mode)
    , m_notice(new TPageRetryNotice(view))
{
    setObjectName(QStringLiteral("NetworkRetry"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TNetworkRetry::retryByItself);
    m_probeTimer.setSingleShot(true);
    m_probeTimer.setInterval(StallMs);
    connect(&m_probeTimer, &QTimer::timeout, this, [this] {
        // A server that takes the try and sends nothing: the page itself is loaded, and given up on
        // as any other.
        endProbe();
        loadAgain(m_url);
    });
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(StallMs);
    connect(&m_stallTimer, &QTimer::timeout, this, &TNetworkRetry::stalled);
    connect(m_notice, &TPageRetryNotice::retryRequested, this, &TNetworkRetry::retryNow);
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &TNetworkRetry::loadingChanged);
    connect(view->page(), &QWebEnginePage::loadProgress, this, [this](int progress) { m_progress = progress; });
    view->page()->setUrlRequestInterceptor(this);
}

bool TNetworkRetry::isNoAnswer(int errorCode)
{
    // Some versions report the engine's codes as positive numbers.
    const int code = errorCode > 0 ? -errorCode : errorCode;
    return std::find(NoAnswerErrors.begin(), NoAnswerErrors.end(), code) != NoAnswerErrors.end();
}

bool TNetworkRetry::isPassingStatus(int status)
{
    return status == 502 || status == 503 || status == 504;
}

int TNetworkRetry::retryAfterMs(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return -1;
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    if (number)
        return seconds < 0 ? -1 : int(std::min<qint64>(seconds, LongestDelayMs / 1000) * 1000);
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    return int(std::clamp<qint64>(QDateTime::currentDateTimeUtc().msecsTo(when), 0, LongestDelayMs));
}

void TNetworkRetry::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    m_lastRequestUrl = info.requestUrl();
    m_lastRequestMethod = info.requestMethod();
}

bool TNetworkRetry::wasPost(const QUrl &url) const
{
    return m_lastRequestUrl == url && m_lastRequestMethod == "POST";
}

void TNetworkRetry::loadingChanged(const QWebEngineLoadingInfo &info)
{
    // The program's own page for a server that did not answer is not a load of the user's.
    if (m_showingOwnPage && info.url().scheme() == QLatin1String("data"))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: {
        // Whatever loads now decides; a load of the user's to another address ends the retries.
        ++m_loadSerial;
        m_timer.stop();
        endProbe();
        m_showsEngineErrorPage = false;
        const bool ownLoad = std::exchange(m_ownLoadStarting, false);
        // The program's own try keeps the strip until its outcome: the page does not jump at each
        // try, and a screen reader hears the strip once.
        if (ownLoad && m_notice->isVisible())
            m_notice->showRetrying();
        else
            m_notice->hide();
        m_showingOwnPage = false;
        m_progress = 0;
        m_loadingUrl = info.url();
        m_stallTimer.start();
        if (!ownLoad && info.url() != m_url)
            stop();
        return;
    }
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_stallTimer.stop();
        m_notice->hide();
        if (!m_url.isEmpty())
            qCDebug(lcBrowser).noquote() << info.url().toString() << "answered again after" << m_retries
                                         << "retries";
        stop();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_stallTimer.stop();
        m_notice->hide();
        if (std::exchange(m_givingUp, false)) {
            const int delayMs = m_mode == Mode::LoadsAgain ? scheduleRetry(m_loadingUrl) : 0;
            showErrorPage({ErrorKind::TimedOut, m_loadingUrl, -7, QString(), secondsOf(delayMs)}, false);
            return;
        }
        stop();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_stallTimer.stop();
        loadFailed(info);
        return;
    }
}

void TNetworkRetry::loadFailed(const QWebEngineLoadingInfo &info)
{
    const QUrl url = info.url();
    const bool httpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    const auto *page = qobject_cast<TWebPage *>(m_view->page());
    const ErrorKind kind =
        ErrorKindOf(info.errorCode(), httpStatus, page && page->certificateNotYetValid(url));
    const bool post = wasPost(url);
    const bool retried = m_mode == Mode::LoadsAgain && !post
                         && (httpStatus ? isPassingStatus(info.errorCode())
                                        : isNoAnswer(info.errorCode()) || kind == ErrorKind::CutOff);
    qCDebug(lcBrowser).noquote() << url.toString() << "failed:" << info.errorCode() << info.errorString()
                                 << (retried ? ": loaded again" : post ? ": a POST, never sent again by the program"
                                                                       : ": an answer of the server's, not asked again");
    if (!retried)
        stop();
    // The strip stays only above a page of the server's that is tried again; the program's own
    // error page counts down itself.
    if (!retried || info.isErrorPage())
        m_notice->hide();

    if (info.isErrorPage()) {
        // The engine shows its own page for it: the program's goes in its place.
        const int delayMs = retried ? scheduleRetry(url) : 0;
        showErrorPage({kind, url, info.errorCode(), info.errorString(), secondsOf(delayMs), post}, true);
        m_showsEngineErrorPage = retried;
        m_shownDomain = info.errorDomain();
        m_shownError = info.errorCode();
        return;
    }
    if (kind == ErrorKind::ProxySignIn) {
        // The proxy's own answer would stand as the site's page: the program's says what happened.
        showErrorPage({kind, url, info.errorCode(), info.errorString(), 0, post}, false);
        return;
    }
    if (!retried)
        return;
    if (kind == ErrorKind::CutOff) {
        m_notice->showRetry(QStringLiteral("页面没有完整收到：连接在传完之前断开了。"), secondsOf(scheduleRetry(url)));
        return;
    }
    // The server's own page is shown; how long to wait is the server's to say.
    const int serial = m_loadSerial;
    const int status = info.errorCode();
    // The page may outlive this watch (it is retired after its view), and answer late.
    const QPointer<TNetworkRetry> self(this);
    m_view->page()->runJavaScript(RetryAfterScript, QWebEngineScript::ApplicationWorld,
                                  [self, serial, url, status](const QVariant &value) {
                                      if (self && serial == self->m_loadSerial)
                                          self->serverStatus(url, status, retryAfterMs(value.toString().toLatin1()));
                                  });
}

void TNetworkRetry::serverStatus(const QUrl &url, int status, int retryAfter)
{
    const int delayMs = scheduleRetry(url, retryAfter);
    m_notice->showRetry(QStringLiteral("服务器暂时无法处理请求（HTTP %1），它可能正在重新启动。").arg(status),
                        secondsOf(delayMs));
}

int TNetworkRetry::scheduleRetry(const QUrl &url, int preferredMs)
{
    if (url != m_url) {
        m_url = url;
        m_delayMs = FirstDelayMs;
        watchNetwork();
    }
    const int delayMs = preferredMs >= 0 ? std::clamp(preferredMs, FirstDelayMs, LongestDelayMs) : m_delayMs;
    qCDebug(lcBrowser).noquote() << url.toString() << "loaded again in" << delayMs << "ms";
    m_timer.start(delayMs);
    m_delayMs = std::min(m_delayMs * 2, LongestDelayMs);
    return delayMs;
}

void TNetworkRetry::stalled()
{
    // A server that has begun to send is let finish; a POST is the server's to take its time over.
    if (m_progress > NothingArrivedProgress || wasPost(m_loadingUrl))
        return;
    qCDebug(lcBrowser).noquote() << m_loadingUrl.toString() << "sent nothing in" << StallMs << "ms: given up on";
    m_givingUp = true;
    m_view->page()->triggerAction(QWebEnginePage::Stop);
}

void TNetworkRetry::showErrorPage(const LoadFailure &failure, bool inEngineDocument)
{
    const QString html = ErrorPageHtml(failure);
    if (!inEngineDocument) {
        // The engine has no page for a load that was stopped: the program's own goes in a document
        // of no origin.
        m_showingOwnPage = true;
        m_ownPageUrl = failure.url;
        m_view->page()->setHtml(html);
        return;
    }
    m_view->page()->runJavaScript(ReplaceErrorDocumentScript(html));
}

void TNetworkRetry::retryNow()
{
    m_timer.stop();
    endProbe();
    const QUrl url = m_showingOwnPage ? m_ownPageUrl : m_url;
    if (url.isEmpty())
        return;
    ++m_retries;
    loadAgain(url);
}

void TNetworkRetry::loadAgain(const QUrl &url)
{
    m_ownLoadStarting = true;
    // A plain GET of the address, never a resubmission.
    m_view->page()->load(url);
}

void TNetworkRetry::retryByItself()
{
    // Loading the page again would put a new error page in place of the one the user reads, and a
    // screen reader would read it out from its top at every try.
    if (!m_showsEngineErrorPage || m_url.isEmpty()) {
        retryNow();
        return;
    }
    if (!m_probe) {
        // The page's profile: the same proxies, certificates and sign-ins; nothing of the site runs in it.
        m_probe = new QWebEnginePage(m_view->page()->profile(), this);
        m_probe->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        m_probe->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        connect(m_probe, &QWebEnginePage::loadingChanged, this, &TNetworkRetry::probeLoadingChanged);
    }
    ++m_retries;
    m_probing = true;
    m_probeTimer.start();
    qCDebug(lcBrowser).noquote() << m_url.toString() << "tried again behind the error page";
    m_probe->load(m_url);
}

void TNetworkRetry::probeLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (!m_probing || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    const bool alike = info.status() == QWebEngineLoadingInfo::LoadFailedStatus
                       && info.errorDomain() == m_shownDomain && info.errorCode() == m_shownError;
    endProbe();
    if (!alike) {
        // It answers, or fails otherwise: the page itself is loaded, and shown.
        loadAgain(m_url);
        return;
    }
    qCDebug(lcBrowser).noquote() << m_url.toString() << "failed alike:" << info.errorCode();
    const int delayMs = scheduleRetry(m_url);
    m_view->page()->runJavaScript(RetryAgainScript(secondsOf(delayMs)));
}

void TNetworkRetry::endProbe()
{
    m_probeTimer.stop();
    if (!std::exchange(m_probing, false))
        return;
    m_probe->triggerAction(QWebEnginePage::Stop);
}

void TNetworkRetry::stop()
{
    m_timer.stop();
    endProbe();
    // Its renderer is not kept for the rest of the run.
    if (m_probe) {
        m_probe->deleteLater();
        m_probe = nullptr;
    }
    m_url.clear();
    m_delayMs = FirstDelayMs;
}

void TNetworkRetry::watchNetwork()
{
    // Where the system tells when its network comes back; without a backend the timer alone retries.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCDebug(lcBrowser) << "no backend tells when the network comes back: the timer alone retries";
        return;
    }
    if (connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                &TNetworkRetry::reachabilityChanged, Qt::UniqueConnection))
        qCDebug(lcBrowser) << "the network's return is told by" << QNetworkInformation::instance()->backendName();
}

void TNetworkRetry::reachabilityChanged(QNetworkInformation::Reachability reachability)
{
    if (!m_timer.isActive() || reachability == QNetworkInformation::Reachability::Disconnected
        || reachability == QNetworkInformation::Reachability::Unknown)
        return;
    qCDebug(lcBrowser) << "the network is back:" << reachability << ", the page is loaded again now";
    retryNow();
}
