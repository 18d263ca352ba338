#pragma once

#include <QMargins>

#include <optional>

class QString;
class QWidget;

// What the program asks of the windowing system beyond Qt. One implementation per windowing
// system, chosen when configuring: WindowSystem_x11.cpp (QUORNEL_X11) or WindowSystem_qt.cpp.
// Only this layer's own files call these; the rest of the program uses OuterGeometry.h,
// WindowManager.h and DesktopWindowName.h.
namespace WindowSystem {

// The frame extents the window manager publishes for the window, if it publishes them.
std::optional<QMargins> PublishedFrameExtents(const QWidget *window);

// Whether a window manager announces itself, or nothing where the windowing system cannot tell.
std::optional<bool> WindowManagerAnnounced();

// Gives the desktop `name` as the window's name, where the windowing system lets the program set
// it apart from the title.
void PublishWindowName(const QWidget *window, const QString &name);

} // namespace WindowSystem
