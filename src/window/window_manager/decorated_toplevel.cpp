// SPDX-License-Identifier: MIT
#include "window/window_manager/decorated_toplevel.h"

#include "connections/wayland_client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <QWindow>
#include <wayland-client.h>

std::unique_ptr<DecoratedToplevel> DecoratedToplevel::For(
    QWindow& window, std::shared_ptr<WaylandClient> client, QSize one_size, BarChanged bar_changed)
{
    xdg_toplevel* toplevel = XdgToplevelOf(window);
    if (!toplevel || !client)
        return nullptr;
    std::unique_ptr<DecoratedToplevel> decorated(
        new DecoratedToplevel(window, std::move(client), toplevel, std::move(bar_changed)));
    decorated->SetOneSize(one_size);
    if (auto* manager = decorated->m_client->decoration_manager()) {
        // Made by our manager, the decoration object and its answers belong to our queue, which
        // the window dispatches.
        decorated->m_decoration
            = zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel);
        static zxdg_toplevel_decoration_v1_listener const listener {
            &DecoratedToplevel::Configured,
        };
        zxdg_toplevel_decoration_v1_add_listener(
            decorated->m_decoration, &listener, decorated.get());
        zxdg_toplevel_decoration_v1_set_mode(
            decorated->m_decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    decorated->m_client->Flush();
    return decorated;
}

DecoratedToplevel::DecoratedToplevel(QWindow& window, std::shared_ptr<WaylandClient> client,
    xdg_toplevel* toplevel, BarChanged bar_changed)
    : m_window(window)
    , m_client(std::move(client))
    , m_toplevel(toplevel)
    , m_bar_changed(std::move(bar_changed))
{
}

DecoratedToplevel::~DecoratedToplevel()
{
    if (m_decoration)
        zxdg_toplevel_decoration_v1_destroy(m_decoration);
    m_client->Flush();
}

void DecoratedToplevel::SetOneSize(QSize one_size)
{
    xdg_toplevel_set_min_size(m_toplevel, one_size.width(), one_size.height());
    xdg_toplevel_set_max_size(m_toplevel, one_size.width(), one_size.height());
    m_client->Flush();
}

// Named by the press's own serial: a compositor refuses a move or a menu for any other input's,
// such as a key's that came after the press, which Qt would name.
bool DecoratedToplevel::StartMove()
{
    // The press's serial has come on our queue with Qt's press, read at the same time.
    m_client->DispatchArrived();
    auto const serial = m_client->lastPress();
    if (!serial || !m_client->seat())
        return false;
    xdg_toplevel_move(m_toplevel, m_client->seat(), *serial);
    m_client->Flush();
    return true;
}

void DecoratedToplevel::ShowWindowMenu(QPoint at)
{
    m_client->DispatchArrived();
    auto const serial = m_client->lastPress();
    if (!serial || !m_client->seat())
        return;
    // In the surface's units: Qt's own scale factor on top of the compositor's.
    QPoint const on_surface = (QPointF(at) * QtScaleFactor(m_window)).toPoint();
    xdg_toplevel_show_window_menu(
        m_toplevel, m_client->seat(), *serial, on_surface.x(), on_surface.y());
    m_client->Flush();
}

// The compositor's choice holds until it says otherwise: a compositor that draws the bar gets no
// second one from us, and one that hands it back gets ours again.
void DecoratedToplevel::Configured(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode)
{
    auto& decorated = *static_cast<DecoratedToplevel*>(data);
    BarBy const bar_by
        = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE ? BarBy::compositor : BarBy::window;
    if (bar_by == decorated.m_bar_by)
        return;
    decorated.m_bar_by = bar_by;
    if (decorated.m_bar_changed)
        decorated.m_bar_changed(bar_by);
}
