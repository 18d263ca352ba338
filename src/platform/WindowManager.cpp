#include "WindowManager.h"

#include "PlatformLog.h"
#include "WindowSystem.h"

bool HasWindowManager()
{
    // Where the windowing system cannot tell, it has its compositor.
    const bool has = WindowSystem::WindowManagerAnnounced().value_or(true);
    static bool told = false;
    if (!has && !told) {
        told = true;
        qCDebug(lcPlatform) << "no window manager announces itself: windows are moved, resized and activated"
                               " by the program itself";
    }
    return has;
}
