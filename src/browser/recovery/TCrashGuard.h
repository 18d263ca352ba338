#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineView;
class TPageReloadedNotice;
class TPageStoppedNotice;

// When the page's renderer process dies, the page is reloaded once; a second death soon after
// shows the "page stopped" notice instead, so a page that kills its renderer cannot loop. A page
// loaded again this way says so in a strip over its top (what the user had typed is gone).
class TCrashGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCrashGuard)

public:
    // A second crash this soon after the first one stops the automatic reload.
    static constexpr qint64 RepeatWindowMs = 30000;

    explicit TCrashGuard(QWebEngineView *view);

    TPageStoppedNotice *notice() const { return m_notice; }
    TPageReloadedNotice *reloadedNotice() const { return m_reloadedNotice; }

    // Ends the page's renderer, which is stuck in the page's script, and loads the page again in a
    // new one: the user asked for it, so it counts as no crash and brings no notice.
    void reloadStuckPage();

private:
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void reloadByUser();
    void replaceDeadPage();

    QWebEngineView *m_view = nullptr;
    TPageStoppedNotice *m_notice = nullptr;
    TPageReloadedNotice *m_reloadedNotice = nullptr;
    QElapsedTimer m_lastCrash;
    bool m_reloadingAfterCrash = false;
    bool m_endingStuckRenderer = false;
    // The address of the page that kept dying, loaded again by the notice's 重新加载.
    QUrl m_stoppedUrl;
    bool m_replacingDeadPage = false;
    bool m_focusOnNavigation = true;
};
