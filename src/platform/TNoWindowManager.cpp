/*
 * Steps in for the window manager at four moments: when the window is exposed, hidden, changes
 * state or gets Alt+F4. The first three ask HasWindowManager() at each call and do nothing if
 * there is one. Only the geometry to return to is kept between calls.
 */
#include "TNoWindowManager.h"

#include <QApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include "WindowManager.h"

TNoWindowManager::TNoWindowManager(QWidget *window)
    : m_window(window)
{
}

void TNoWindowManager::exposed(bool expectsActivation)
{
    if (expectsActivation && !HasWindowManager())
        m_window->activateWindow();
}

void TNoWindowManager::hidden()
{
    // When the window that had the keyboard goes, X gives it to the root window; the window
    // manager would give it to the window below. Without one, the program's next window takes it.
    const QWidget *active = QApplication::activeWindow();
    // If another window of the program is already active, the keyboard is not lost and must not be
    // moved.
    if ((active && active != m_window) || HasWindowManager())
        return;
    QWidget *next = nullptr;
    // A visible parent window comes before the search through the other windows.
    if (QWidget *parent = m_window->parentWidget(); parent && parent->window()->isVisible())
        next = parent->window();
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); !next && it != windows.crend(); ++it) {
        QWindow *w = *it;
        const Qt::WindowType type = w->type();
        // Popups, tooltips and minimised windows are passed over. find() gives null for a window
        // that belongs to no widget, and the search then goes on.
        if (w != m_window->windowHandle() && w->isVisible() && (type == Qt::Window || type == Qt::Dialog)
            && !(w->windowStates() & Qt::WindowMinimized))
            next = QWidget::find(w->winId());
    }
    if (next)
        next->activateWindow();
}

void TNoWindowManager::stateChanged(Qt::WindowStates oldState)
{
    if (!m_window->isVisible() || HasWindowManager())
        return;
    const Qt::WindowStates state = m_window->windowState();
    const Qt::WindowStates filled = Qt::WindowMaximized | Qt::WindowFullScreen;
    // Saved only on leaving the normal state. From maximised to full screen the geometry already
    // fills the screen, and saving it would lose the normal one.
    if ((state & filled) && !(oldState & filled))
        m_normalGeometry = m_window->geometry();
    const QScreen *screen = m_window->screen();
    // Full screen is tested first, so a window that is also maximised covers the panels too.
    if (state & Qt::WindowFullScreen)
        m_window->setGeometry(screen->geometry());
    else if (state & Qt::WindowMaximized)
        m_window->setGeometry(screen->availableGeometry());
    else if ((oldState & filled) && m_normalGeometry.isValid())
        m_window->setGeometry(m_normalGeometry);
}

QShortcut *TNoWindowManager::addCloseKey(QWidget *window)
{
    auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window);
    closeKey->setObjectName(QStringLiteral("AltF4CloseShortcut"));
    closeKey->setContext(Qt::WindowShortcut);
    QObject::connect(closeKey, &QShortcut::activated, window, &QWidget::close);
    return closeKey;
}
