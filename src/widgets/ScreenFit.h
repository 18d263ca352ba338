#pragma once

#include <QRect>
#include <QSize>

// A window's declared sizes on a screen that can be smaller than they are: at a high scale factor
// a 1920x1080 screen has only 960x540 logical pixels. What is declared holds wherever it fits.

// The declared minimum size, no larger than the area.
QSize FitMinimumSize(const QSize &declared, const QSize &area);

// The declared bounds, no larger than the area, and moved into it where they would stick out.
QRect FitBounds(const QRect &declared, const QRect &area);
