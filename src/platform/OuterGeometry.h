#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// The window manager's frame around a window: its extents as the window manager publishes them
// on X11, else as far as Qt knows them. Qt reads the frame from the window tree and can catch it
// half-built (openbox starts it at 1x1) and keep that until the next configure notification;
// a frame not known yet counts as none.
QMargins WindowFrameMargins(const QWidget *window);

// The window's geometry with that frame.
QRect OuterGeometry(const QWidget *window);
