// SPDX-License-Identifier: MIT
#include "window/window_manager/frame_extents.h"

#include "connections/x11_connection.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The atoms of `names`, asked for all at once: one round trip to the server, not one each.
template <std::size_t count>
std::array<xcb_atom_t, count> Atoms(
    xcb_connection_t* connection, std::array<std::string_view, count> const& names)
{
    std::array<xcb_intern_atom_cookie_t, count> asked {};
    for (std::size_t i = 0; i < count; ++i)
        asked[i] = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
    std::array<xcb_atom_t, count> atoms {};
    for (std::size_t i = 0; i < count; ++i) {
        auto const reply = Owned(xcb_intern_atom_reply(connection, asked[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t { XCB_ATOM_NONE };
    }
    return atoms;
}

xcb_get_property_cookie_t AskForItems(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return xcb_get_property(connection, 0, window, property, type, 0, 1024);
}

// The CARDINAL or ATOM items of a window property asked for; empty when it is not there.
std::vector<std::uint32_t> Items(
    xcb_connection_t* connection, xcb_get_property_cookie_t asked, xcb_atom_t type)
{
    auto const reply = Owned(xcb_get_property_reply(connection, asked, nullptr));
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
void SayWhichDecorations(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t motif,
    std::vector<std::uint32_t> hints)
{
    constexpr std::uint32_t functions_given = 1, decorations_given = 2;
    constexpr std::uint32_t border = 2, title = 8;
    if (hints.size() < 5 || (hints[0] & decorations_given) != 0)
        return;
    hints[0] |= functions_given | decorations_given;
    hints[2] = border | title;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, motif, motif, 32,
        static_cast<std::uint32_t>(hints.size()), hints.data());
}

// Sends the question and returns the property its answer comes in, or nothing where it cannot be
// asked.
std::optional<xcb_atom_t> AskForFrame(xcb_connection_t* connection, xcb_window_t id)
{
    xcb_window_t const root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Two round trips, each asking for all it needs.
    auto const [motif, supported, request, extents] = Atoms<4>(connection,
        { "_MOTIF_WM_HINTS", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
            "_NET_FRAME_EXTENTS" });
    auto const hints_asked = AskForItems(connection, id, motif, motif);
    auto const offered_asked = AskForItems(connection, root, supported, XCB_ATOM_ATOM);
    SayWhichDecorations(connection, id, motif, Items(connection, hints_asked, motif));
    auto const offered = Items(connection, offered_asked, XCB_ATOM_ATOM);
    if (std::find(offered.begin(), offered.end(), request) == offered.end())
        return std::nullopt;

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<char const*>(&message));
    xcb_flush(connection);
    return extents;
}

// The answer is a property on our window. Qt's event thread takes the notification of it, so look
// for the property itself. A window manager that announced the question answers within a few
// milliseconds: look often. The wait is bounded in case one does not answer.
std::optional<QMargins> Answer(xcb_connection_t* connection, xcb_window_t id, xcb_atom_t extents)
{
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        auto const left_right_top_bottom = Items(
            connection, AskForItems(connection, id, extents, XCB_ATOM_CARDINAL), XCB_ATOM_CARDINAL);
        if (left_right_top_bottom.size() == 4) {
            auto const margin
                = [&](std::size_t i) { return static_cast<int>(left_right_top_bottom[i]); };
            return QMargins(margin(0), margin(2), margin(1), margin(3));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < give_up);
    return std::nullopt;
}

} // namespace

std::optional<QMargins> PredictedFrame(QWidget& window, std::function<void()> const& meanwhile)
{
    xcb_connection_t* connection = X11Connection();
    // Creating the window sets its hints (fixed size, title bar only), from which the window
    // manager works out its frame.
    auto const id = connection ? static_cast<xcb_window_t>(window.winId()) : xcb_window_t {};
    auto const extents = connection ? AskForFrame(connection, id) : std::nullopt;
    meanwhile();
    return extents ? Answer(connection, id, *extents) : std::nullopt;
}
