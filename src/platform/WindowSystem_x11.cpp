#include "WindowSystem.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// X11 through the connection Qt's xcb platform holds; under any other Qt platform (Wayland,
// offscreen) there is none, and each call answers as the generic implementation does.

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

xcb_connection_t *connection()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, onlyIfExists, std::strlen(name), name), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a WINDOW-typed property names, or none.
xcb_window_t windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const Reply reply(xcb_get_property_reply(connection,
                                             xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1),
                                             nullptr),
                      &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t))
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

namespace WindowSystem {

std::optional<QMargins> PublishedFrameExtents(const QWidget *window)
{
    if (!window->internalWinId())
        return std::nullopt;
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_atom_t atom = internAtom(c, "_NET_FRAME_EXTENTS", true);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const Reply reply(xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr),
                      &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * sizeof(quint32))
        return std::nullopt;
    const auto *v = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

std::optional<bool> WindowManagerAnnounced()
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK", true);
    if (!screen || check == XCB_ATOM_NONE)
        return false;
    // A window manager that died leaves the root's property behind, naming a window that is gone.
    const xcb_window_t child = windowProperty(c, screen->root, check);
    return child != XCB_WINDOW_NONE && windowProperty(c, child, check) == child;
}

void PublishWindowName(const QWidget *window, const QString &name)
{
    if (!window->internalWinId())
        return;
    xcb_connection_t *c = connection();
    if (!c)
        return;
    static const xcb_atom_t netWmName = internAtom(c, "_NET_WM_NAME", false);
    static const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING", false);
    if (netWmName == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const QByteArray text = name.toUtf8();
    // The EWMH name, and the ICCCM one for window managers that read only that.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, uint32_t(text.size()), text.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, utf8, 8, uint32_t(text.size()),
                        text.constData());
    xcb_flush(c);
}

} // namespace WindowSystem
