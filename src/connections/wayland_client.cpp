// SPDX-License-Identifier: MIT
#include "connections/wayland_client.h"

#include "xdg-decoration-unstable-v1-client.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <wayland-client.h>

namespace {

// A window's own Wayland objects are given by no public Qt interface up to Qt 6.11 (its
// QWaylandWindow interface is private): Qt's platform interface names them, unchanged from 6.4
// to 6.11, and only virtual calls reach it, which tie the program to no build of Qt.
void* NativeResource(char const* name, QWindow& window)
{
    if (!IsWaylandPlatform())
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForWindow(name, &window) : nullptr;
}

wl_display* QtsDisplay()
{
    if (!IsWaylandPlatform())
        return nullptr;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland ? wayland->display() : nullptr;
#else
    // Qt 6.4 has no public interface of its Wayland connection yet.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
#endif
}

template <typename Object>
Object* Bind(wl_registry* registry, unsigned name, wl_interface const& interface, unsigned offered,
    unsigned wanted)
{
    return static_cast<Object*>(
        wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

} // namespace

bool IsWaylandPlatform()
{
    return IsWaylandPlatform(QGuiApplication::platformName());
}

bool IsWaylandPlatform(QStringView platform)
{
    return platform.startsWith(QLatin1String("wayland"));
}

std::unique_ptr<WaylandClient> WaylandClient::Connect()
{
    wl_display* display = QtsDisplay();
    if (!display)
        return nullptr;
    wl_event_queue* queue = wl_display_create_queue(display);
    if (!queue)
        return nullptr;
    std::unique_ptr<WaylandClient> client(new WaylandClient(display, queue));
    // The registry, and every object made from what it binds, report on our queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapped)
        return nullptr;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    client->m_registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    static wl_registry_listener const listener {
        &WaylandClient::Announce,
        [](void*, wl_registry*, unsigned) {},
    };
    wl_registry_add_listener(client->m_registry, &listener, client.get());
    if (wl_display_roundtrip_queue(display, queue) < 0)
        return nullptr;
    return client;
}

WaylandClient::WaylandClient(wl_display* display, wl_event_queue* queue)
    : m_display(display)
    , m_queue(queue)
{
}

WaylandClient::~WaylandClient()
{
    if (m_decoration_manager)
        zxdg_decoration_manager_v1_destroy(m_decoration_manager);
    if (m_pointer && wl_pointer_get_version(m_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(m_pointer);
    else if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_seat && wl_seat_get_version(m_seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(m_seat);
    else if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_subcompositor)
        wl_subcompositor_destroy(m_subcompositor);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_event_queue_destroy(m_queue);
}

void WaylandClient::Announce(
    void* data, wl_registry* registry, unsigned name, char const* interface, unsigned version)
{
    auto& client = *static_cast<WaylandClient*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !client.m_compositor)
        client.m_compositor
            = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0
        && !client.m_subcompositor)
        client.m_subcompositor
            = Bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, version, 1);
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !client.m_shm)
        client.m_shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !client.m_seat) {
        client.m_seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
        static wl_seat_listener const listener {
            &WaylandClient::SeatCapabilities,
            [](void*, wl_seat*, char const*) {},
        };
        wl_seat_add_listener(client.m_seat, &listener, &client);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0
        && !client.m_decoration_manager)
        client.m_decoration_manager = Bind<zxdg_decoration_manager_v1>(
            registry, name, zxdg_decoration_manager_v1_interface, version, 1);
}

// Our own pointer hears the same presses as Qt's, with the same serials.
void WaylandClient::SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& client = *static_cast<WaylandClient*>(data);
    if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) || client.m_pointer)
        return;
    client.m_pointer = wl_seat_get_pointer(seat);
    // Every event of the version bound has its handler; only the buttons matter. Those that a
    // newer libwayland adds for later versions stay null: a pointer of this version never sends
    // them.
    static wl_pointer_listener const listener = [] {
        wl_pointer_listener events {};
        events.enter
            = [](void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {};
        events.leave = [](void*, wl_pointer*, std::uint32_t, wl_surface*) {};
        events.motion = [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {};
        events.button = &WaylandClient::Button;
        events.axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {};
        events.frame = [](void*, wl_pointer*) {};
        events.axis_source = [](void*, wl_pointer*, std::uint32_t) {};
        events.axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {};
        events.axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {};
        events.axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {};
        return events;
    }();
    wl_pointer_add_listener(client.m_pointer, &listener, &client);
}

void WaylandClient::Button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t,
    std::uint32_t, std::uint32_t state)
{
    if (state == WL_POINTER_BUTTON_STATE_PRESSED)
        static_cast<WaylandClient*>(data)->m_last_press = serial;
}

bool WaylandClient::DispatchArrived()
{
    return wl_display_dispatch_queue_pending(m_display, m_queue) >= 0;
}

bool WaylandClient::Broken() const
{
    return wl_display_get_error(m_display) != 0;
}

void WaylandClient::Flush()
{
    // A full socket leaves the rest in the library's buffer (EAGAIN), to go with the next flush.
    wl_display_flush(m_display);
}

wl_surface* WaylandSurfaceOf(QWindow& window)
{
    return static_cast<wl_surface*>(NativeResource("surface", window));
}

xdg_toplevel* XdgToplevelOf(QWindow& window)
{
    return static_cast<xdg_toplevel*>(NativeResource("xdg_toplevel", window));
}

// Both readings are the screen's and change together when its scale changes; the window's own
// device pixel ratio is read apart from its platform window's, and for a moment after a change of
// the output's scale their quotient is not Qt's factor. Qt's platform screen is reached by a
// virtual call, which ties the program to no build of Qt, where Qt's own function would.
double QtScaleFactor(QWindow const& window)
{
    QScreen const* screen = window.screen();
    if (!screen || !screen->handle())
        return 1.0;
    double const native = screen->handle()->devicePixelRatio();
    return native > 0 ? screen->devicePixelRatio() / native : 1.0;
}
