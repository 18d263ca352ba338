/*
 * Works out how far the window manager's frame reaches beyond a window and adds that to the
 * window's geometry. OuterGeometry takes its margins from WindowFrameMargins, which prefers the
 * extents published on the X11 window and otherwise compares Qt's two rectangles. An empty
 * optional means no usable answer, which is different from published margins of zero.
 */
#include "OuterGeometry.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

std::optional<QMargins> publishedExtents(const QWidget *window)
{
    // internalWinId() reads the handle without creating a native window, as winId() would.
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
    // Four 32-bit values make 16 bytes; an absent or shorter property is refused before v[3] is
    // read.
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
    // A frame starting at x 8 around a window starting at x 10 gives a left margin of 2.
    return {box.left() - frame.left(), box.top() - frame.top(), frame.right() - box.right(),
            frame.bottom() - box.bottom()};
}

QRect OuterGeometry(const QWidget *window)
{
    return window->geometry().marginsAdded(WindowFrameMargins(window));
}
