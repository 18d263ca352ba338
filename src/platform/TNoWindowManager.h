#pragma once

#include <QRect>
#include <Qt>

class QShortcut;
class QWidget;

// Does for a window what a window manager would, where none runs (a bare X server): nothing else
// gives a window just shown the keyboard, gives it on when the window goes (X gives it to the root
// window), makes a maximised or full-screen window fill the screen, or closes it on Alt+F4.
// With a window manager each of these leaves it to the window manager, except where one gives the
// keyboard away from a dialog whose question has just been answered (see hidden()).
class TNoWindowManager final
{
public:
    explicit TNoWindowManager(QWidget *window);

    // The window is on screen for the first time since it was shown.
    void exposed(bool expectsActivation);
    // The window was hidden: the keyboard goes on to the window it was opened from.
    void hidden();
    // The window's state changed; on showing, with Qt::WindowNoState as the old one.
    void stateChanged(Qt::WindowStates oldState);

    // The keyboard goes back to `window`, which had it before a question with no opener of its own
    // (the exit question) was asked: where the window manager then gives it to a window `window`
    // was opened from, it is put right; without a window manager it is given at once.
    static void giveKeyboardBack(QWidget *window);

    // Alt+F4, usually the window manager's; where none takes it (a bare X server, some
    // compositors) the window closes itself. Owned by the window.
    static QShortcut *addCloseKey(QWidget *window);

private:
    static void keepKeyboardWithOpener(QWidget *opener);

    QWidget *m_window;
    QRect m_normalGeometry;
};
