#include "DesktopWindowName.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void SetDesktopWindowName(const QWidget *window, const QString &name)
{
    if (!window->internalWinId())
        return;
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
    static const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (netWmName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const QByteArray text = name.toUtf8();
    // The EWMH name, and the ICCCM one for window managers that read only that.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, uint32_t(text.size()),
                        text.constData());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, utf8, 8, uint32_t(text.size()),
                        text.constData());
    xcb_flush(connection);
}
