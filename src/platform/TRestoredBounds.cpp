#include "TRestoredBounds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

TRestoredBounds::TRestoredBounds(QWidget *window, const QRect &bounds)
    : m_window(window)
    , m_bounds(bounds)
{
}

QRect TRestoredBounds::bounds() const
{
    // Counted from the primary screen's top-left, as window positions are on the program's home
    // system: with the primary monitor right of another, the window opens on the primary one.
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? m_bounds.translated(primary->geometry().topLeft()) : m_bounds;
}

void TRestoredBounds::apply()
{
    m_window->setGeometry(bounds());
}

void TRestoredBounds::handle(const QEvent *event)
{
    if (event->type() != QEvent::WinIdChange)
        return;
    if (!m_window->isVisible() && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_window->resize(m_bounds.size());
}
