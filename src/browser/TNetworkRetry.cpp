#include "TNetworkRetry.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>
#include <algorithm>
#include <array>
#include <utility>

#include "BrowserLog.h"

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
    -137, // name resolution failed
    -324, // the server closed the connection without a word
};

} // namespace

TNetworkRetry::TNetworkRetry(QWebEngineView *view)
    : QWebEngineUrlRequestInterceptor(view)
    , m_view(view)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TNetworkRetry::retryNow);
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &TNetworkRetry::loadingChanged);
    view->page()->setUrlRequestInterceptor(this);
}

bool TNetworkRetry::isNoAnswer(int errorCode)
{
    // Some versions report the engine's codes as positive numbers.
    const int code = errorCode > 0 ? -errorCode : errorCode;
    return std::find(NoAnswerErrors.begin(), NoAnswerErrors.end(), code) != NoAnswerErrors.end();
}

void TNetworkRetry::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    m_lastRequestUrl = info.requestUrl();
    m_lastRequestMethod = info.requestMethod();
}

void TNetworkRetry::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Whatever loads now decides; a load of the user's to another address ends the retries.
        m_timer.stop();
        if (!std::exchange(m_ownLoadStarting, false) && info.url() != m_url)
            stop();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (!m_url.isEmpty())
            qCDebug(lcBrowser).noquote() << info.url().toString() << "answered again after" << m_retries
                                         << "retries";
        stop();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        stop();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain || !isNoAnswer(info.errorCode())) {
        qCDebug(lcBrowser).noquote() << info.url().toString() << "failed:" << info.errorCode() << info.errorString()
                                     << ": an answer of the server's, not asked again";
        stop();
        return;
    }
    if (m_lastRequestUrl == info.url() && m_lastRequestMethod == "POST") {
        qCDebug(lcBrowser).noquote() << info.url().toString() << "failed:" << info.errorString()
                                     << ": a POST, never sent again by the program";
        stop();
        return;
    }
    scheduleRetry(info.url());
}

void TNetworkRetry::scheduleRetry(const QUrl &url)
{
    if (url != m_url) {
        m_url = url;
        m_delayMs = FirstDelayMs;
        watchNetwork();
    }
    qCDebug(lcBrowser).noquote() << url.toString() << "got no answer: loaded again in" << m_delayMs << "ms";
    m_timer.start(m_delayMs);
    m_delayMs = std::min(m_delayMs * 2, LongestDelayMs);
}

void TNetworkRetry::retryNow()
{
    m_timer.stop();
    if (m_url.isEmpty())
        return;
    ++m_retries;
    m_ownLoadStarting = true;
    // A plain GET of the address, never a resubmission.
    m_view->page()->load(m_url);
}

void TNetworkRetry::stop()
{
    m_timer.stop();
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
