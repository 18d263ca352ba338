#include "OuterGeometry.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr),
        &std::free);
    return atom ? atom->atom : XCB_ATOM_NONE;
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

std::optional<QMargins> publishedExtents(const QWidget *window)
{
    if (!window->internalWinId())
        return std::nullopt;
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    static const char name[] = "_NET_FRAME_EXTENTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4 * sizeof(quint32))
        return std::nullopt;
    const auto *v = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

} // namespace

QMargins WindowFrameMargins(const QWidget *window)
{
    if (const std::optional<QMargins> extents = publishedExtents(window))
        return *extents;
    const QRect frame = window->frameGeometry();
    const QRect box = window->geometry();
    if (!frame.contains(box))
        return {};
    return {box.left() - frame.left(), box.top() - frame.top(), frame.right() - box.right(),
            frame.bottom() - box.bottom()};
}

QRect OuterGeometry(const QWidget *window)
{
    return window->geometry().marginsAdded(WindowFrameMargins(window));
}

bool HasWindowManager()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (!screen || check == XCB_ATOM_NONE)
        return false;
    // A window manager that died leaves the root's property behind, naming a window that is gone.
    const xcb_window_t child = windowProperty(connection, screen->root, check);
    return child != XCB_WINDOW_NONE && windowProperty(connection, child, check) == child;
}
