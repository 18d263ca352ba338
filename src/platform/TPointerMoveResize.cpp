/*
 * Drives a move or resize from mouse events when the system does not. The caller tries
 * systemMove() or systemResize() first and calls start() if that returns false. From then on the
 * event filter on the grip passes pointer positions to follow(), until a release or a click calls
 * stop().
 */
#include "TPointerMoveResize.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "WindowManager.h"

TPointerMoveResize::TPointerMoveResize(QWidget *window)
    : m_window(window)
{
}

bool TPointerMoveResize::systemMove(QWindow *handle)
{
    return HasWindowManager() && handle->startSystemMove();
}

bool TPointerMoveResize::systemResize(QWindow *handle, Qt::Edges edges)
{
    return HasWindowManager() && handle->startSystemResize(edges);
}

void TPointerMoveResize::start(QWidget *grip, Qt::Edges edges, const QPoint &globalStart)
{
    // An earlier grip would otherwise keep its filter and the mouse grab.
    stop();
    m_grip = grip;
    m_edges = edges;
    m_start = globalStart;
    m_startGeometry = m_window->geometry();
    // With no button held there is no release to wait for, so the next press ends it instead.
    m_untilPress = !(QGuiApplication::mouseButtons() & Qt::LeftButton);
    grip->installEventFilter(this);
    // The grab brings in pointer moves outside the grip as well, even with no button held.
    grip->grabMouse(edges ? grip->cursor() : QCursor(Qt::SizeAllCursor));
}

void TPointerMoveResize::stop()
{
    if (!m_grip)
        return;
    m_grip->releaseMouse();
    m_grip->removeEventFilter(this);
    m_grip = nullptr;
}

bool TPointerMoveResize::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_grip || watched != m_grip)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        follow(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonPress:
        if (m_untilPress)
            stop();
        // Returning true keeps the click from the grip, which would otherwise act on it.
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_untilPress)
            stop();
        return true;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

void TPointerMoveResize::follow(const QPoint &globalPos)
{
    // Measured from the start, not from the last event, so the window meets the pointer again
    // after a limit held it back.
    const QPoint delta = globalPos - m_start;
    if (!m_edges) {
        m_window->move(m_startGeometry.topLeft() + delta);
        return;
    }
    const QSize least = m_window->minimumSize().expandedTo(QSize(1, 1));
    const QSize most = m_window->maximumSize();
    QRect r = m_startGeometry;
    // The opposite edge stays put and the size limits bound this one. QRect's right() is left +
    // width - 1, hence the ones. With left 100, width 200 and widths of 150 to 400 allowed, left
    // may run from -100 to 150; a drag by 80 asks for 180 and gets 150.
    if (m_edges & Qt::LeftEdge)
        r.setLeft(qBound(r.right() + 1 - most.width(), r.left() + delta.x(), r.right() + 1 - least.width()));
    if (m_edges & Qt::RightEdge)
        r.setRight(qBound(r.left() - 1 + least.width(), r.right() + delta.x(), r.left() - 1 + most.width()));
    if (m_edges & Qt::TopEdge)
        r.setTop(qBound(r.bottom() + 1 - most.height(), r.top() + delta.y(), r.bottom() + 1 - least.height()));
    if (m_edges & Qt::BottomEdge)
        r.setBottom(qBound(r.top() - 1 + least.height(), r.bottom() + delta.y(), r.top() - 1 + most.height()));
    m_window->setGeometry(r);
}
