// SPDX-License-Identifier: MIT
#include "frame_extents.h"

#include "x11_connection.h"

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    auto const reply = Owned(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
}

// The CARDINAL or ATOM items of a window property; empty when it is not there.
std::vector<std::uint32_t> Items(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    auto const reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    auto const* items = static_cast<std::uint32_t const*>(xcb_get_property_value(reply.get()));
    return { items, items + xcb_get_property_value_length(reply.get()) / 4 };
}

// Qt's Motif hints name the functions the window offers (move, and resize to its one size) but not
// its decorations, which leaves them to the window manager: a border and a title bar. metacity
// predicts the frame from the decorations field alone and, finding it empty, answers that there
// is none, then frames the window all the same. Naming them, a border and a title bar, as the
// window manager would choose anyway, makes the answer match the frame.
void SayWhichDecorations(xcb_connection_t* connection, xcb_window_t window)
{
    constexpr std::uint32_t functions_given = 1, decorations_given = 2;
    constexpr std::uint32_t border = 2, title = 8;
    xcb_atom_t const motif = Atom(connection, "_MOTIF_WM_HINTS");
    auto hints = Items(connection, window, motif, motif);
    if (hints.size() < 5 || (hints[0] & decorations_given) != 0)
        return;
    hints[0] |= functions_given | decorations_given;
    hints[2] = border | title;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, motif, motif, 32,
        static_cast<std::uint32_t>(hints.size()), hints.data());
}

} // namespace

std::optional<QMargins> PredictedFrame(QWidget& window, std::function<void()> const& meanwhile)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection) {
        meanwhile();
        return std::nullopt;
    }
    // Creating the window sets its hints (fixed size, title bar only), from which the window
    // manager works out its frame.
    auto const id = static_cast<xcb_window_t>(window.winId());
    SayWhichDecorations(connection, id);
    xcb_window_t const root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    xcb_atom_t const supported = Atom(connection, "_NET_SUPPORTED");
    xcb_atom_t const request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_atom_t const extents = Atom(connection, "_NET_FRAME_EXTENTS");
    auto const offered = Items(connection, root, supported, XCB_ATOM_ATOM);
    if (std::find(offered.begin(), offered.end(), request) == offered.end()) {
        meanwhile();
        return std::nullopt;
    }

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<char const*>(&message));
    xcb_flush(connection);
    meanwhile();

    // The answer is a property on our window. Qt's event thread takes the notification of it, so
    // look for the property itself. A window manager that announced the request answers within a
    // few milliseconds; the wait is bounded in case one does not.
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        auto const left_right_top_bottom = Items(connection, id, extents, XCB_ATOM_CARDINAL);
        if (left_right_top_bottom.size() == 4) {
            auto const margin
                = [&](std::size_t i) { return static_cast<int>(left_right_top_bottom[i]); };
            return QMargins(margin(0), margin(2), margin(1), margin(3));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < give_up);
    return std::nullopt;
}
