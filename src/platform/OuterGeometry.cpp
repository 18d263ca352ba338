/*
 * Takes the frame's width on each side from the window manager's published extents, or else from
 * the gap between Qt's two rectangles, and adds it to the window's own geometry.
 */
#include "OuterGeometry.h"

#include <QWidget>

#include "WindowSystem.h"

QMargins WindowFrameMargins(const QWidget *window)
{
    if (const std::optional<QMargins> extents = WindowSystem::PublishedFrameExtents(window))
        return *extents;
    const QRect frame = window->frameGeometry();
    const QRect box = window->geometry();
    if (!frame.contains(box))
        return {};
    return {box.left() - frame.left(), box.top() - frame.top(), frame.right() - box.right(),
            frame.bottom() - box.bottom()};
}

QRect OuterGeometry(const QWidget *window)
{
    return window->geometry().marginsAdded(WindowFrameMargins(window));
}
