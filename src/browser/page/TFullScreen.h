#pragma once

#include <QObject>
#include <Qt>

class QAction;
class QWebEngineFullScreenRequest;
class QWebEngineView;

// Full screen for one browser window: F11 toggles the window, and a page element (a video)
// may ask for it through the HTML5 API; Escape leaves the page's full screen.
class TFullScreen final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFullScreen)

public:
    explicit TFullScreen(QWebEngineView *view);

private:
    void toggleWindow();
    void pageRequest(QWebEngineFullScreenRequest request);
    void enter();
    void leave();

    QWebEngineView *m_view = nullptr;
    QAction *m_leavePage = nullptr;
    Qt::WindowStates m_before;
    bool m_full = false;
};
