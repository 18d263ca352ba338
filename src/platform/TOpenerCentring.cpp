#include "TOpenerCentring.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "OuterGeometry.h"

void TOpenerCentring::centre(QWidget *window, const QWidget *opener)
{
    QRect outer = window->frameGeometry();
    outer.moveCenter(OuterGeometry(opener->window()).center());
    window->move(outer.topLeft());
    // Under Wayland the compositor places every window itself: one tied to its opener goes over
    // it, and a tiling compositor (sway) floats it at its own size instead of squeezing it into
    // a tile beside the opener.
    QWindow *handle = window->windowHandle();
    const QWidget *openerWindow = opener->window();
    if (handle && openerWindow->windowHandle() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        handle->setTransientParent(openerWindow->windowHandle());
}
