#pragma once

#include <QRect>

class QEvent;
class QWidget;

// Gives a window the bounds the window manager restores it to, whatever state it opens in.
//
// marco keeps, as the bounds to restore a window to, the ones it had before it was first mapped,
// and places a window of its own accord when it has none; so the bounds are set before the window
// is shown. Putting them right after the first restore instead does not do: marco's placement
// has won by then, and a state marco reports in passing while it maps the window looks like a
// restore (the window came up unmaximised). A frame added to the window as its native window is
// made (the skin's) grows it, but the bounds are the outer ones already: the size is given back
// then. The bounds count from the primary screen's top-left, so the window opens on the primary
// screen wherever that lies.
class TRestoredBounds final
{
public:
    TRestoredBounds(QWidget *window, const QRect &bounds);

    // Before the window is shown.
    void apply();
    // From the window's event(), after its base class's.
    void handle(const QEvent *event);

private:
    // The bounds on the desktop.
    QRect bounds() const;

    QWidget *m_window;
    QRect m_bounds;
};
