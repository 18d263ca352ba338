#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QWebEnginePage>

class QWebEngineView;
class TPageStoppedNotice;

// When the page's renderer process dies, the page is reloaded once; a second death soon after
// shows the "page stopped" notice instead, so a page that kills its renderer cannot loop.
class TCrashGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCrashGuard)

public:
    // A second crash this soon after the first one stops the automatic reload.
    static constexpr qint64 RepeatWindowMs = 30000;

    explicit TCrashGuard(QWebEngineView *view);

    TPageStoppedNotice *notice() const { return m_notice; }

private:
    void renderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void reloadByUser();

    QWebEngineView *m_view = nullptr;
    TPageStoppedNotice *m_notice = nullptr;
    QElapsedTimer m_lastCrash;
};
