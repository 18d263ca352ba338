#pragma once

class QWidget;

// Opens a window centred over the window it was opened from, instead of where the window manager
// would place a new window of its own accord (openbox: at the pointer, or the first free room).
//
// The window is placed before it is shown, so the window manager keeps the place it was given.
// The opener's frame is the one the window manager publishes: Qt can still hold a half-built one
// (openbox starts it at 1x1). Under Wayland, where the compositor places windows, the window is
// tied to its opener instead, which a tiling compositor floats.
class TOpenerCentring final
{
public:
    // Before `window` is shown, after its native window is made (a frame of its own is in its
    // geometry by then).
    static void centre(QWidget *window, const QWidget *opener);
};
