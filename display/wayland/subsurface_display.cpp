// SPDX-License-Identifier: MIT
#include "subsurface_display.h"

#include "picture_pixels.h"
#include "wayland_client.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

[[noreturn]] void CannotShare(char const* what)
{
    qFatal(
        "cannot share the frames with the Wayland compositor: %s: %s", what, std::strerror(errno));
}

} // namespace

std::unique_ptr<SubsurfaceDisplay> SubsurfaceDisplay::For(QWidget& area, QPoint at)
{
    QWidget* window = area.window();
    window->winId();
    wl_surface* parent = WaylandSurfaceOf(*window->windowHandle());
    if (!parent)
        return nullptr;
    auto client = WaylandClient::Connect();
    if (!client)
        return nullptr;
    // Qt puts a window on Wayland at a whole device scale: the frames' pixels stay square blocks.
    int const scale = std::max(1, static_cast<int>(std::lround(window->devicePixelRatioF())));
    std::unique_ptr<SubsurfaceDisplay> display(new SubsurfaceDisplay(std::move(client), at, scale));
    if (!display->Attach(parent, area.mapTo(window, at)))
        return nullptr;
    return display;
}

SubsurfaceDisplay::SubsurfaceDisplay(std::unique_ptr<WaylandClient> client, QPoint at, int scale)
    : m_client(std::move(client))
    , m_at(at)
    , m_scale(scale)
{
}

// Our surface, on the window's, with its top-left corner at `at` in the window. The pointer
// passes through it to the window below, where Qt takes it as ever; the window's own commit
// puts it in place.
bool SubsurfaceDisplay::Attach(wl_surface* parent, QPoint at)
{
    m_surface = wl_compositor_create_surface(m_client->compositor());
    if (!m_surface)
        return false;
    m_subsurface = wl_subcompositor_get_subsurface(m_client->subcompositor(), m_surface, parent);
    if (!m_subsurface)
        return false;
    wl_subsurface_set_position(m_subsurface, at.x(), at.y());
    // Our frames go on screen when we commit them, not when Qt next commits the window.
    wl_subsurface_set_desync(m_subsurface);
    wl_region* nothing = wl_compositor_create_region(m_client->compositor());
    wl_surface_set_input_region(m_surface, nothing);
    wl_region_destroy(nothing);
    if (m_scale > 1) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_surface)) < 3)
            return false;
        wl_surface_set_buffer_scale(m_surface, m_scale);
    }
    return true;
}

SubsurfaceDisplay::~SubsurfaceDisplay()
{
    if (m_drawing)
        wl_callback_destroy(m_drawing);
    for (Frame const& frame : m_frames)
        if (frame.buffer)
            wl_buffer_destroy(frame.buffer);
    if (m_pool)
        wl_shm_pool_destroy(m_pool);
    if (m_pixels)
        munmap(m_pixels, m_used);
    if (m_memory >= 0)
        close(m_memory);
    if (m_subsurface)
        wl_subsurface_destroy(m_subsurface);
    if (m_surface)
        wl_surface_destroy(m_surface);
    m_client->Flush();
}

SubsurfaceDisplay::Frame& SubsurfaceDisplay::At(int index)
{
    if (static_cast<std::size_t>(index) >= m_frames.size())
        m_frames.resize(static_cast<std::size_t>(index) + 1);
    return m_frames[static_cast<std::size_t>(index)];
}

// The file grows by each picture as it is taken; the compositor's view of it grows with it.
std::size_t SubsurfaceDisplay::Grow(std::size_t size)
{
    if (m_memory < 0) {
        m_memory = memfd_create("zaveth-engine frames", MFD_CLOEXEC);
        if (m_memory < 0)
            CannotShare("memfd_create");
    }
    std::size_t const offset = m_used;
    std::size_t const grown = m_used + size;
    if (ftruncate(m_memory, static_cast<off_t>(grown)) != 0)
        CannotShare("ftruncate");
    void* pixels = m_pixels ? mremap(m_pixels, m_used, grown, MREMAP_MAYMOVE)
                            : mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_SHARED, m_memory, 0);
    if (pixels == MAP_FAILED)
        CannotShare("mmap");
    m_pixels = static_cast<unsigned char*>(pixels);
    m_used = grown;
    if (!m_pool)
        m_pool = wl_shm_create_pool(m_client->shm(), m_memory, static_cast<std::int32_t>(grown));
    else
        wl_shm_pool_resize(m_pool, static_cast<std::int32_t>(grown));
    return offset;
}

void SubsurfaceDisplay::Take(int index, QImage const& picture)
{
    Frame& frame = At(index);
    frame.picture = &picture;
    if (frame.buffer)
        return;
    int const width = picture.width() * m_scale;
    int const height = picture.height() * m_scale;
    std::size_t const stride = static_cast<std::size_t>(width) * 4;
    std::size_t const offset = Grow(stride * static_cast<std::size_t>(height));
    WritePicture(picture, reinterpret_cast<std::uint32_t*>(m_pixels + offset),
        static_cast<std::size_t>(width), m_scale);
    frame.buffer = wl_shm_pool_create_buffer(m_pool, static_cast<std::int32_t>(offset), width,
        height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    m_client->Flush();
}

// The pump that ended the pass before has just taken in the compositor's answers: this only
// sends the frame if the compositor is ready for it.
void SubsurfaceDisplay::Show(int index)
{
    m_wanted = index;
    CommitWanted();
}

void SubsurfaceDisplay::WaitUntilShown()
{
    if (!m_client->DispatchArrived())
        qFatal("the connection to the Wayland compositor failed");
    CommitWanted();
}

void SubsurfaceDisplay::CommitWanted()
{
    if (!m_drawing && m_wanted && m_wanted != m_committed)
        Commit(*m_wanted);
}

void SubsurfaceDisplay::Commit(int index)
{
    Frame const& frame = At(index);
    wl_surface_attach(m_surface, frame.buffer, 0, 0);
    // The whole surface changes: damage in the buffer's pixels where the compositor takes it,
    // else in the surface's.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_surface)) >= 4)
        wl_surface_damage_buffer(
            m_surface, 0, 0, frame.picture->width() * m_scale, frame.picture->height() * m_scale);
    else
        wl_surface_damage(m_surface, 0, 0, frame.picture->width(), frame.picture->height());
    m_drawing = wl_surface_frame(m_surface);
    static wl_callback_listener const listener { &SubsurfaceDisplay::Drawn };
    wl_callback_add_listener(m_drawing, &listener, this);
    wl_surface_commit(m_surface);
    m_committed = index;
    m_client->Flush();
}

void SubsurfaceDisplay::Drawn(void* data, wl_callback* callback, std::uint32_t)
{
    auto& display = *static_cast<SubsurfaceDisplay*>(data);
    wl_callback_destroy(callback);
    display.m_drawing = nullptr;
}

void SubsurfaceDisplay::Paint(QPainter& painter, int index)
{
    if (QImage const* picture = At(index).picture)
        PaintPicture(painter, m_at, *picture);
}
