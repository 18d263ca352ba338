#pragma once

#include <QMargins>
#include <QPointer>

class QScreen;
class QEvent;
class QWidget;

// Keeps a fixed-size window centred on a monitor, the window manager's frame included: the monitor
// of the window it came over (the one that had the keyboard as it was shown: the main window, for
// the exit question), as a message box with a parent is placed; the primary monitor when none had.
//
// The frame is known only once the window is on screen, and Qt can keep a half-built one (openbox
// starts it at 1x1) or still apply an earlier report of the window's place and size; so the window
// is centred from its fixed size and the published frame when shown, again whenever the window
// system reports a frame other than the one it was centred with, and once more when it is first
// activated (a window manager can place it again as it hands it the keyboard).
class TScreenCentring final
{
public:
    explicit TScreenCentring(QWidget *window);

    void centre();
    // From the window's showEvent, after its base class's.
    void shown();
    // From the window's event(), after its base class's.
    void handle(const QEvent *event);

private:
    QScreen *screen() const;

    QWidget *m_window;
    QPointer<QScreen> m_over;
    QMargins m_margins;
    bool m_centredOnActivation = false;
};
