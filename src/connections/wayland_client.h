// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>

class QWindow;
struct wl_compositor;
struct wl_display;
struct wl_pointer;
struct wl_event_queue;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;

// Whether Qt runs as a Wayland client, under any of its Wayland platform plugins (wayland,
// wayland-egl, ...). Asked the same way everywhere the program must know.
bool IsWaylandPlatform();
// Whether the platform plugin named so is one of Qt's Wayland ones.
bool IsWaylandPlatform(QStringView platform);

// Our own use of the Wayland connection Qt's window talks over, where Qt runs on Wayland. Every
// object made through it belongs to one event queue of our own: Qt reads the connection, but its
// event handling never runs our callbacks, and ours run only when the window dispatches them,
// without waiting, between frames and during a frame's delay. The window and the way of showing
// its frames share the one connection.
class WaylandClient {
public:
    // Nothing where Qt does not run as a Wayland client. What the compositor offers may still be
    // less than everything: each global is null where it is missing.
    static std::unique_ptr<WaylandClient> Connect();
    ~WaylandClient();
    WaylandClient(WaylandClient const&) = delete;
    WaylandClient& operator=(WaylandClient const&) = delete;

    wl_display* display() const { return m_display; }
    wl_compositor* compositor() const { return m_compositor; }
    wl_subcompositor* subcompositor() const { return m_subcompositor; }
    wl_shm* shm() const { return m_shm; }
    wl_seat* seat() const { return m_seat; }
    // Where the compositor lets a window say who draws its title bar; none where it does not.
    zxdg_decoration_manager_v1* decoration_manager() const { return m_decoration_manager; }

    // Runs the callbacks of whatever has arrived for our objects, without waiting for more.
    // False once the connection has failed.
    bool DispatchArrived();
    // Whether the connection has failed: the compositor has gone, or ended it.
    bool Broken() const;
    // Sends what we asked for, as far as the connection takes it now; the rest stays queued
    // inside the client library, never blocking.
    void Flush();

    // The serial of the pointer's last button press, as the compositor numbered it for every
    // pointer of ours: requests made in answer to a press (a window menu) name it.
    std::optional<std::uint32_t> lastPress() const { return m_last_press; }

private:
    WaylandClient(wl_display* display, wl_event_queue* queue);
    static void Announce(
        void* data, wl_registry* registry, unsigned name, char const* interface, unsigned version);
    static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void Button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t,
        std::uint32_t state);

    wl_display* m_display;
    wl_event_queue* m_queue;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_subcompositor* m_subcompositor = nullptr;
    wl_shm* m_shm = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    std::optional<std::uint32_t> m_last_press;
    zxdg_decoration_manager_v1* m_decoration_manager = nullptr;
};

// Qt's own objects for a window on Wayland: its surface, and the xdg toplevel that makes it a
// window of the desktop (there once the window is shown). Nothing elsewhere.
wl_surface* WaylandSurfaceOf(QWindow& window);
xdg_toplevel* XdgToplevelOf(QWindow& window);

// Qt's own scale factor for the window (QT_SCALE_FACTOR and the like), on top of the compositor's
// scale: what turns the window's units into the compositor's.
double QtScaleFactor(QWindow const& window);
