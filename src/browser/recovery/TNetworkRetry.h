#pragma once

#include <QByteArray>
#include <QNetworkInformation>
#include <QTimer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "ErrorPage.h"

class QWebEnginePage;
class QWebEngineView;
class TPageRetryNotice;

// What a browser's page shows and does when its document does not come.
//
// A failed load shows the program's own error page for its kind (see ErrorPage.h) in place of the
// engine's, in every window. In the main window (Mode::LoadsAgain), a page that got no answer at
// all from its server (refused, unreachable, name not resolved, timed out, reset), whose document
// was cut off, or whose server said 502, 503 or 504 (honouring its Retry-After up to
// LongestDelayMs) is loaded again by itself: soon at first, then less often, and at once when the
// machine's network comes back; the page counts down to the next try. While the program's own
// error page is up, such a try goes first to a page of no view: one that fails alike leaves the
// error page as it is (where the user reads, and a screen reader quiet) and counts it down again.
// A server that has not answered after StallMs is given up on as timed out. Anything sent by POST
// is never sent again, nor given up on; other answers of the server's are not asked again. The
// retries end when the page loads, or when the user goes to another address.
//
// It watches the page's main-frame requests for their method (as the page's request interceptor).
class TNetworkRetry final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNetworkRetry)

public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int LongestDelayMs = 30000;
    static constexpr int StallMs = 30000;

    enum class Mode {
        // The main window's page: explained, and loaded again by itself.
        LoadsAgain,
        // A popup's page: explained only; 重试 and F5 are the user's.
        ExplainsOnly,
    };

    explicit TNetworkRetry(QWebEngineView *view, Mode mode = Mode::LoadsAgain);

    // Loads started by a retry so far, all addresses together.
    int retries() const { return m_retries; }
    // A retry is waiting for its time.
    bool pending() const { return m_timer.isActive(); }
    // Milliseconds the waiting retry was given (0 when none waits).
    int pendingDelayMs() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    // The page shown is the program's own, in a document of its own (a server that did not answer
    // in time, a proxy's refusal): loading again means loading the address.
    bool showsOwnPage() const { return m_showingOwnPage; }
    TPageRetryNotice *notice() const { return m_notice; }

    // The engine's network errors that mean the server never answered (HTTP statuses are not these).
    static bool isNoAnswer(int errorCode);
    // HTTP statuses of a server that stands in for one that is restarting.
    static bool isPassingStatus(int status);
    // A Retry-After value (seconds or an HTTP date) in milliseconds; -1 when there is none.
    static int retryAfterMs(const QByteArray &value);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Loads the address again now (F5 on the program's own page, 重试).
    void retryNow();

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);
    // The waiting retry's time has come.
    void retryByItself();
    void probeLoadingChanged(const QWebEngineLoadingInfo &info);
    void endProbe();
    void loadAgain(const QUrl &url);
    void loadFailed(const QWebEngineLoadingInfo &info);
    void serverStatus(const QUrl &url, int status, int retryAfter);
    int scheduleRetry(const QUrl &url, int preferredMs = -1);
    void stalled();
    // In place of the engine's own error document, or (for a load stopped by the program) as a page of its own.
    void showErrorPage(const LoadFailure &failure, bool inEngineDocument);
    void stop();
    bool wasPost(const QUrl &url) const;
    void watchNetwork();
    void reachabilityChanged(QNetworkInformation::Reachability reachability);

    QWebEngineView *m_view = nullptr;
    Mode m_mode = Mode::LoadsAgain;
    TPageRetryNotice *m_notice = nullptr;
    QTimer m_timer;
    QTimer m_stallTimer;
    // Where the address is tried while the program's error page stays up; made at its first try.
    QWebEnginePage *m_probe = nullptr;
    QTimer m_probeTimer;
    bool m_probing = false;
    // The failure the program's error page in the engine's document tells, while it is up.
    bool m_showsEngineErrorPage = false;
    QWebEngineLoadingInfo::ErrorDomain m_shownDomain = QWebEngineLoadingInfo::NoErrorDomain;
    int m_shownError = 0;
    QUrl m_url;
    QUrl m_loadingUrl;
    int m_delayMs = FirstDelayMs;
    int m_retries = 0;
    int m_progress = 0;
    // Counts the main frame's loads, so that an answer about an earlier one is not taken for this one.
    int m_loadSerial = 0;
    bool m_ownLoadStarting = false;
    bool m_givingUp = false;
    bool m_showingOwnPage = false;
    QUrl m_ownPageUrl;
    QUrl m_lastRequestUrl;
    QByteArray m_lastRequestMethod;
};
