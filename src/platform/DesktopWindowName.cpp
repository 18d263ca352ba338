/*
 * Passes the window and its name on to WindowSystem unchanged.
 */
#include "DesktopWindowName.h"

#include "WindowSystem.h"

void SetDesktopWindowName(const QWidget *window, const QString &name)
{
    WindowSystem::PublishWindowName(window, name);
}
