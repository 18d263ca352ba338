#pragma once

#include <QByteArray>
#include <QNetworkInformation>
#include <QTimer>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineLoadingInfo;
class QWebEngineView;

// A page that got no answer at all from its server (refused, unreachable, name not resolved,
// timed out, reset) is loaded again by itself: soon at first, then less often, and at once when
// the machine's network comes back. A server's own answer, an HTTP error included, is not asked
// again, nor is anything sent by POST. The retries end when the page loads, or when the user goes
// to another address.
//
// It watches the page's main-frame requests for their method (as the page's request interceptor).
class TNetworkRetry final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNetworkRetry)

public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int LongestDelayMs = 30000;

    explicit TNetworkRetry(QWebEngineView *view);

    // Loads started by a retry so far, all addresses together.
    int retries() const { return m_retries; }
    // A retry is waiting for its time.
    bool pending() const { return m_timer.isActive(); }

    // The engine's network errors that mean the server never answered (HTTP statuses are not these).
    static bool isNoAnswer(int errorCode);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void scheduleRetry(const QUrl &url);
    void retryNow();
    void stop();
    void watchNetwork();
    void reachabilityChanged(QNetworkInformation::Reachability reachability);

    QWebEngineView *m_view = nullptr;
    QTimer m_timer;
    QUrl m_url;
    int m_delayMs = FirstDelayMs;
    int m_retries = 0;
    bool m_ownLoadStarting = false;
    QUrl m_lastRequestUrl;
    QByteArray m_lastRequestMethod;
};
