#include "TNoWindowManager.h"

#include <QApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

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

namespace {

// Whether `window` was opened from `taker` (or from a window opened from it).
bool openedFrom(const QWidget *window, const QWidget *taker)
{
    for (const QWidget *up = window->parentWidget(); up; up = up->parentWidget())
        if (up->window() == taker)
            return true;
    return false;
}

} // namespace

void TNoWindowManager::keepKeyboardWithOpener(QWidget *opener)
{
    // Most window managers give the keyboard back to the window a dialog was opened from; xfwm4
    // gives it further down, to the opener's own opener (the main window), away from the file
    // dialog whose question the user has just answered. Only that choice is put right: a window
    // of another program that takes the keyboard meanwhile keeps it.
    // Made in the opener's context: gone with it.
    auto handBack = std::make_shared<QMetaObject::Connection>();
    *handBack = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, opener, [handBack, opener](QWindow *now) {
        if (!now)
            return;
        QObject::disconnect(*handBack);
        const QWidget *taker = QWidget::find(now->winId());
        if (taker && taker != opener && opener->isVisible() && openedFrom(opener, taker))
            opener->activateWindow();
    });
    // The window manager decides at once; a later change is the user's.
    QTimer::singleShot(1000, opener, [handBack] { QObject::disconnect(*handBack); });
}

void TNoWindowManager::giveKeyboardBack(QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    if (!HasWindowManager()) {
        window->activateWindow();
        return;
    }
    // The window manager may have chosen already.
    const QWindow *now = QGuiApplication::focusWindow();
    const QWidget *taker = now ? QWidget::find(now->winId()) : nullptr;
    if (taker && taker != window && openedFrom(window, taker))
        window->activateWindow();
    else
        keepKeyboardWithOpener(window);
}

void TNoWindowManager::hidden()
{
    const QWidget *active = QApplication::activeWindow();
    if (active && active != m_window)
        return;
    QWidget *opener = nullptr;
    if (QWidget *parent = m_window->parentWidget()) {
        QWidget *window = parent->window();
        if (window->isVisible() && !window->isMinimized())
            opener = window;
    }
    if (HasWindowManager()) {
        if (opener && m_window->isModal())
            keepKeyboardWithOpener(opener);
        return;
    }
    // When the window that had the keyboard goes, X gives it to the root window; the window
    // manager would give it to the window below. Without one, the program's next window takes it.
    QWidget *next = opener;
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); !next && it != windows.crend(); ++it) {
        QWindow *w = *it;
        const Qt::WindowType type = w->type();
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
