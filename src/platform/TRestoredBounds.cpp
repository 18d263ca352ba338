#include "TRestoredBounds.h"

#include <QEvent>
#include <QWidget>

TRestoredBounds::TRestoredBounds(QWidget *window, const QRect &bounds)
    : m_window(window)
    , m_bounds(bounds)
{
}

void TRestoredBounds::apply()
{
    m_window->setGeometry(m_bounds);
}

void TRestoredBounds::handle(const QEvent *event)
{
    if (event->type() != QEvent::WinIdChange)
        return;
    if (!m_window->isVisible() && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_window->resize(m_bounds.size());
}
