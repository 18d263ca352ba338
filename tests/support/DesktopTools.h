#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMenu;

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
// Whether the X input focus, where those keys go, is on the widget's window.
bool hasInputFocus(const QWidget *window);

// Moves the real pointer to a global position and clicks a button (1: left, 3: right).
void click(const QPoint &globalPos, int button = 1);

// The texts of a menu's entries, separators left out.
QStringList menuEntries(const QMenu *menu);

// The window manager's states of an X window (_NET_WM_STATE as xprop prints it), and whether they
// say it is maximised.
QString wmState(const QString &windowId);
bool wmMaximised(const QString &windowId);

// Asks the window manager to close / restore / activate the window, as its own UI would.
void wmClose(const QWidget *window);
void wmRestore(const QWidget *window);
void wmActivate(const QWidget *window);

} // namespace DesktopTools

namespace DesktopTools {

// Visible top-level X windows whose name is exactly `name`, with their client size.
struct XWindow
{
    QString id;
    QSize size;
};
QList<XWindow> findWindows(const QString &name);

// The exit question's window: its 342 x 173 client area inside the skin's frame.
QSize exitQuestionOuterSize();
// The exit question's window among those named `name`; empty when it is not up.
QString exitQuestionWindow(const QString &name);

} // namespace DesktopTools
