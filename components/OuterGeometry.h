#pragma once

#include <QRect>

class QWidget;

// A window's geometry with the window manager's frame, as far as Qt knows it. While the window
// manager is still building its frame, Qt can read one smaller than the window (openbox starts it
// at 1x1); the window alone is the better answer until the frame is known.
QRect OuterGeometry(const QWidget *window);
