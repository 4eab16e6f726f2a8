// SPDX-License-Identifier: MIT
#include "decorated_toplevel.h"

#include "wayland_client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <QWindow>
#include <wayland-client.h>

// Adds its requests to the toplevel Qt has already made, and gives up with null before sending any
// if there is no toplevel or no client. The returned object owns the decoration and the client it
// was made through.
std::unique_ptr<DecoratedToplevel> DecoratedToplevel::For(QWindow& window, QSize one_size)
{
    xdg_toplevel* toplevel = XdgToplevelOf(window);
    if (!toplevel)
        return nullptr;
    auto client = WaylandClient::Connect();
    if (!client)
        return nullptr;
    std::unique_ptr<DecoratedToplevel> decorated(new DecoratedToplevel(std::move(client)));
    xdg_toplevel_set_min_size(toplevel, one_size.width(), one_size.height());
    xdg_toplevel_set_max_size(toplevel, one_size.width(), one_size.height());
    // Without a decoration manager the size limits are still sent, and m_decoration stays null.
    if (auto* manager = decorated->m_client->decoration_manager()) {
        decorated->m_decoration
            = zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel);
        // The compositor's answer says which mode it chose; a window that draws its own bar has
        // nothing to do about it either way.
        static zxdg_toplevel_decoration_v1_listener const listener {
            [](void*, zxdg_toplevel_decoration_v1*, std::uint32_t) {},
        };
        // libwayland keeps the listener's address rather than a copy, hence the static.
        zxdg_toplevel_decoration_v1_add_listener(decorated->m_decoration, &listener, nullptr);
        zxdg_toplevel_decoration_v1_set_mode(
            decorated->m_decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    decorated->m_client->Flush();
    return decorated;
}

DecoratedToplevel::DecoratedToplevel(std::unique_ptr<WaylandClient> client)
    : m_client(std::move(client))
{
}

// The body runs before the members are destroyed, so m_client still exists while the decoration is
// destroyed.
DecoratedToplevel::~DecoratedToplevel()
{
    if (m_decoration)
        zxdg_toplevel_decoration_v1_destroy(m_decoration);
}
