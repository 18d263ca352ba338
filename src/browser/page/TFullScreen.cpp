/*
 * Switches the view's window in and out of full screen for two askers, the F11 key and the page,
 * which share m_full and the window state saved in m_before. Whether the Escape action is enabled
 * doubles as the record that the page itself is in full screen.
 */
#include "TFullScreen.h"

#include <QAction>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineView>

#include "TBrowserKeys.h"

TFullScreen::TFullScreen(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    connect(TBrowserKeys::addKeyAction(view, {QKeySequence(Qt::Key_F11)}),
            &QAction::triggered, this, &TFullScreen::toggleWindow);
    m_leavePage = TBrowserKeys::addKeyAction(view, {QKeySequence(Qt::Key_Escape)});
    // While disabled, the shortcut leaves Escape to the page.
    m_leavePage->setEnabled(false);
    connect(m_leavePage, &QAction::triggered, this,
            [this] { m_view->triggerPageAction(QWebEnginePage::ExitFullScreen); });
    connect(view->page(), &QWebEnginePage::fullScreenRequested, this, &TFullScreen::pageRequest);
}

void TFullScreen::toggleWindow()
{
    if (m_leavePage->isEnabled()) {
        // The page has to leave first; its request with toggleOn() false then brings the window
        // back through pageRequest().
        m_view->triggerPageAction(QWebEnginePage::ExitFullScreen);
        return;
    }
    if (m_full)
        leave();
    else
        enter();
}

void TFullScreen::pageRequest(QWebEngineFullScreenRequest request)
{
    request.accept();
    m_leavePage->setEnabled(request.toggleOn());
    // After F11 the window is full already: entering again would overwrite m_before.
    if (request.toggleOn() && !m_full)
        enter();
    else if (!request.toggleOn() && m_full)
        leave();
}

void TFullScreen::enter()
{
    QWidget *window = m_view->window();
    m_before = window->windowState() & ~Qt::WindowFullScreen;
    m_full = true;
    window->setWindowState(Qt::WindowFullScreen);
}

void TFullScreen::leave()
{
    m_full = false;
    m_view->window()->setWindowState(m_before);
}
