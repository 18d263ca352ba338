#pragma once

#include <QRect>

class QWindow;

// Keeps a window where the program put it while the window manager maps it.
//
// Each time a frameless window is mapped, the window manager takes it into a frame of its own and
// then moves that frame to where Qt placed the window. If Qt reads the position in between, it
// keeps the frame's first place (0,0), and nothing tells it otherwise (openbox sends no synthetic
// configure notification for a window it did not move); a resize asked for meanwhile can be
// dropped as well. So once the window is on screen, it is given again the geometry it was mapped
// with, or was given since, and the answer sets Qt right.
class TMappedGeometry final
{
public:
    // The native window is being shown (its Show event).
    void shown(const QWindow *handle);
    // The program moved or resized the window itself (not the window system's report).
    void movedByProgram(const QRect &geometry);
    // The native window got an Expose event. True the first time it is on screen since shown;
    // then, unless `keepsItsPlace` is false (maximised, full screen), the geometry is given again.
    bool exposed(QWindow *handle, bool keepsItsPlace);

private:
    QRect m_geometry;
    bool m_pending = false;
};
