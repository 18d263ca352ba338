#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QMenu;
class QProcess;

// The desktop as a user drives it: the window manager and X input, through the usual X tools.
namespace DesktopTools {

// Runs `program args`; returns its standard output (trimmed). Bounded to a few seconds.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr);

// The X window id the window manager knows the widget's window by.
QString windowId(const QWidget *window);

// Outer geometry (frame included) of a top-level widget's window, as the window manager has it.
QRect outerGeometry(const QWidget *window);

// Sends keys (xdotool syntax, e.g. "alt+F4") to whatever has the X input focus.
void key(const QString &keys);
// Types text there, a key every `delayMs`.
void type(const QString &text, int delayMs = 30);
// Whether the X input focus, where those keys go, is on the widget's window.
bool hasInputFocus(const QWidget *window);
// The X window that has the input focus, and the one the window manager has made active.
QString focusedWindow();
QString activeWindow();

// Moves the real pointer to a global position and clicks a button (1: left, 3: right; 4 and 5 turn
// the wheel), with `heldKeys` (xdotool syntax, e.g. "ctrl") held down for the click.
void click(const QPoint &globalPos, int button = 1, const QString &heldKeys = {});
// Clicks at a position inside an X window, in its coordinates.
void clickInWindow(const QString &windowId, const QPoint &pos, int button = 1);
// Two clicks of the left button at a global position, 80 ms apart.
void doubleClick(const QPoint &globalPos);
// The same, started and not waited for, so that this process's windows take the input as it
// comes: keys `gapMs` apart; two clicks `gapMs` apart (a double-click within the desktop's
// interval). The caller waits for the process to finish.
std::unique_ptr<QProcess> startKeys(const QString &keys, int gapMs);
std::unique_ptr<QProcess> startDoubleClick(const QPoint &globalPos, int gapMs);
// One key held down for `heldMs` (the desktop repeats it meanwhile), then let go.
std::unique_ptr<QProcess> startKeyHeld(const QString &key, int heldMs);
// Moves the real pointer to a global position.
void moveMouse(const QPoint &globalPos);
// Moves the pointer by `offset` from where it is, rests `pauseMs` and clicks there, in one go.
void moveMouseByAndClick(const QPoint &offset, int pauseMs, int button = 1);
// Presses the left button at the path's first point, moves through the others and lets go at the
// last, resting `pauseMs` before the press and after it and each move. One xdotool run, so that
// the rests keep their length; this process waits meanwhile.
void drag(const QList<QPoint> &path, int pauseMs = 100);
// The same drag while this process's event loop goes on, as under a user's hand, so that its own
// windows follow the drag as it comes. False when the drag did not end within 10 s.
bool dragWhileRunning(const QList<QPoint> &path, int pauseMs);

// The texts of a menu's entries, separators left out.
QStringList menuEntries(const QMenu *menu);

// The X windows on screen at the top level (children of the root), whoever shows them.
QStringList shownTopLevels();
// Presses Alt+Space for the window menu of the window with the keyboard and waits until a menu is
// on screen (a new top-level window: the window manager's menu, or the program's own where the
// window manager leaves the key to it). False when none came within 10 s.
bool openWindowMenu();

// The window manager's states of an X window (_NET_WM_STATE as xprop prints it), and whether they
// say it is maximised.
QString wmState(const QString &windowId);
bool wmMaximised(const QString &windowId);

// Asks the window manager to close / restore / activate the window, as its own UI would.
void wmClose(const QWidget *window);
void wmRestore(const QWidget *window);
void wmActivate(const QWidget *window);

// An X window by its id (another process's, say): activated and waited for until it is active;
// minimised and waited for until it is; its client area resized.
void activateWindow(const QString &windowId);
void minimiseWindow(const QString &windowId);
void resizeWindow(const QString &windowId, const QSize &size);
// The visible X windows of a process whose name matches `namePattern` (a regular expression),
// oldest first.
QStringList processWindows(qint64 pid, const QString &namePattern);

} // namespace DesktopTools

namespace DesktopTools {

// Visible top-level X windows whose name is exactly `name`, with their client size.
struct XWindow
{
    QString id;
    QSize size;
};
QList<XWindow> findWindows(const QString &name);

// What the window manager shows for a window: its title, icon and the window it belongs to.
struct WindowLook
{
    QString title;        // _NET_WM_NAME
    QImage icon16;        // the 16x16 entry of _NET_WM_ICON
    QString transientFor; // WM_TRANSIENT_FOR, as a decimal window id
};
WindowLook lookOf(const QWidget *window);

// The exit question's window: its 342 x 173 client area inside the skin's frame.
QSize exitQuestionOuterSize();
// The exit question's window among those named `name`; empty when it is not up.
QString exitQuestionWindow(const QString &name);

} // namespace DesktopTools
