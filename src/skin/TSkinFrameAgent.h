#pragma once

#include <QPoint>
#include <Qt>
#include <optional>

#include "TPointerMoveResize.h"
#include "TMappedGeometry.h"
#include "TNoWindowManager.h"

class QEvent;
class QWidget;
class QWindow;

// Moves, resizes and places a skinned window for its frame, which paints: moving and resizing go
// to the window manager, or are done by hand where there is none; a window the program left
// unplaced is placed as a dialog is; the window is kept where the program put it while it is
// mapped; on a bare X server it is maximised, restored and activated as a window manager would.
//
// The frame tells it of the window's events in the frame's own order.
class TSkinFrameAgent final
{
    Q_DISABLE_COPY_MOVE(TSkinFrameAgent)

public:
    // `flags`: the window's own flags, before it went frameless.
    TSkinFrameAgent(QWidget *window, Qt::WindowFlags flags);

    bool isFixedSize() const;
    bool canMinimise() const;
    bool canMaximise() const;
    // Whether the window will be activated when it is shown.
    bool expectsActivation() const;

    // The window has just been framed: places it now if it is on screen, else once it is shown.
    void placeWhenShown();

    void toggleMaximised();
    // From `grip`, which takes the pointer; `pressOrigin` is where the left button went down, if
    // it is held.
    void startMove(QWidget *grip, const QPoint &pressOrigin);
    // `pressOrigin`: where the left button went down on `grip`, if this comes from a press.
    void startResize(Qt::Edges edges, QWidget *grip, std::optional<QPoint> pressOrigin);
    void stopDragging();

    // Events of the window's native window.
    void nativeWindowEvent(QWindow *handle, const QEvent *event);
    // Events of the window.
    void shown();
    void hidden();
    void movedOrResized(const QEvent *event);
    void stateChanged(Qt::WindowStates oldState);

private:
    void placeUnplacedWindow();

    QWidget *m_window;
    Qt::WindowFlags m_flags;
    TMappedGeometry m_mapped;
    TNoWindowManager m_noWindowManager{m_window};
    bool m_placementPending = false;
    TPointerMoveResize m_byPointer{m_window};
};
