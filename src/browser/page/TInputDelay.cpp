#include "TInputDelay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

quint32 keyOf(const QKeyEvent *event)
{
    // The physical key where the platform names it: Shift+Tab and Tab are one key.
    return event->nativeScanCode() ? event->nativeScanCode() : quint32(event->key()) | 0x80000000u;
}

} // namespace

TInputDelay::TInputDelay(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(InputDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        m_over = true;
        Q_EMIT over();
    });
    // Keys go to the focused button and clicks to the widget under the pointer: every widget of the
    // window is watched, for as long as it lives (a question lives for one answer).
    qApp->installEventFilter(this);
}

bool TInputDelay::inWindow(QObject *object) const
{
    if (!m_window || !object->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(object);
    return widget == m_window || m_window->isAncestorOf(widget);
}

void TInputDelay::restart()
{
    m_over = false;
    m_keysDown.clear();
    m_buttonsDown = 0;
    m_delay.stop();
}

bool TInputDelay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Expose:
        // On screen now: from here the user can see what the buttons would do.
        if (m_window && watched == m_window->windowHandle() && m_window->windowHandle()->isExposed() && !m_over
            && !m_delay.isActive())
            m_delay.start();
        return false;
    case QEvent::Hide:
        if (watched == m_window)
            restart();
        return false;
    case QEvent::ShortcutOverride:
        // A key that is not let through is not a shortcut either: taken as a plain key press, which
        // is then held back below.
        if (inWindow(watched) && !letThrough(event)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return inWindow(watched) && !letThrough(event);
    default:
        return false;
    }
}

bool TInputDelay::letThrough(QEvent *event)
{
    if (!m_over)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return m_keysDown.contains(keyOf(key));
        m_keysDown.insert(keyOf(key));
        return true;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return m_keysDown.contains(keyOf(key));
        return m_keysDown.remove(keyOf(key));
    }
    case QEvent::ShortcutOverride: {
        // Asked before the key press itself, which is counted there.
        auto *key = static_cast<QKeyEvent *>(event);
        return !key->isAutoRepeat() || m_keysDown.contains(keyOf(key));
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_buttonsDown |= int(static_cast<QMouseEvent *>(event)->button());
        return true;
    case QEvent::MouseButtonRelease: {
        const int button = int(static_cast<QMouseEvent *>(event)->button());
        const bool pressed = m_buttonsDown & button;
        m_buttonsDown &= ~button;
        return pressed;
    }
    default:
        return true;
    }
}
