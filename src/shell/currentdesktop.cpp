/*
 * Uses the X connection Qt already holds to read the desktop the user is on and the desktop a
 * window is on, and asks the window manager to move the window when they differ. Atom interns a
 * name, Cardinal reads one 32-bit CARDINAL property, and RootOf gets a window's root. Each frees
 * its reply and returns none or an empty optional when no reply came.
 */
#include "currentdesktop.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace {

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    // With only_if_exists 0, the server creates the atom when the name is new.
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

std::optional<uint32_t> Cardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    // The length is counted in 32-bit units, so 1 asks for a single value.
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<uint32_t> value;
    // Anything but exactly one 32-bit item leaves the result empty.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : XCB_WINDOW_NONE;
    std::free(reply);
    return root;
}

} // namespace

void MoveToCurrentDesktop(QWindow *window)
{
    // The offscreen platform may offer the interface too, with no connection of X's.
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    // winId gives the native window id that xcb calls need.
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = RootOf(connection, id);
    const xcb_atom_t windowDesktop = Atom(connection, "_NET_WM_DESKTOP");
    const std::optional<uint32_t> current = Cardinal(connection, root, Atom(connection, "_NET_CURRENT_DESKTOP"));
    const std::optional<uint32_t> own = Cardinal(connection, id, windowDesktop);
    // 0xFFFFFFFF: on every desktop.
    if (root == XCB_WINDOW_NONE || !current || !own || *own == *current || *own == 0xFFFFFFFF)
        return;
    // As the window manager asks to be told (EWMH _NET_WM_DESKTOP): source 1, a program.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = windowDesktop;
    message.data.data32[0] = *current;
    message.data.data32[1] = 1;
    // The request goes to the root with the substructure masks, so the window manager receives it.
    // Flushing sends it at once rather than when xcb next writes.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}
