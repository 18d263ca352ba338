#pragma once

// Whether a window manager runs: on X11 one that announces itself on the root window
// (_NET_SUPPORTING_WM_CHECK naming a window that names itself again). Without one nothing
// maximises, moves, resizes, activates or closes a window but the program. Other platforms
// always have their compositor.
bool HasWindowManager();
