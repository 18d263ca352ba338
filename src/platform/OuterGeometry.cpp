#include "OuterGeometry.h"

#include <QWidget>

#include "PlatformLog.h"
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

bool HasWindowManager()
{
    // Where the windowing system cannot tell, it has its compositor.
    const bool has = WindowSystem::WindowManagerAnnounced().value_or(true);
    static bool told = false;
    if (!has && !told) {
        told = true;
        qCDebug(lcPlatform) << "no window manager announces itself: windows are moved, resized and activated"
                               " by the program itself";
    }
    return has;
}
