// SPDX-License-Identifier: MIT
#include "display/wayland/subsurface_display.h"

#include "connections/wayland_client.h"
#include "display/picture_pixels.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <qpa/qplatformwindow.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

namespace {

// How long the compositor may take to say it has drawn a frame before the answer is given up:
// far longer than any output's refresh, short enough that a lost answer is not seen.
constexpr std::chrono::milliseconds longest_drawing { 250 };
// How often the window's scale and the area's place are looked at, besides when the area moves.
constexpr std::chrono::milliseconds follow_interval { 4 };

void CannotShare(char const* what)
{
    qWarning("cannot share the frames with the Wayland compositor (%s: %s): painting them instead",
        what, std::strerror(errno));
}

// The window's scale in the compositor's terms: the buffer scale Qt gives its own surface. From
// Qt 6.5 on it may be fractional (a compositor's fractional scale, which Qt meets with a viewport
// on a buffer of scale 1): the frames then take the next whole scale above it, which the
// compositor scales down, rather than one below, which it would blur up.
int BufferScaleOf(QWidget const& window)
{
    QWindow const* handle = window.windowHandle();
    QPlatformWindow const* platform = handle ? handle->handle() : nullptr;
    return platform ? std::max(1, static_cast<int>(std::ceil(platform->devicePixelRatio() - 0.01)))
                    : 1;
}

double QtScaleOf(QWidget const& window)
{
    QWindow const* handle = window.windowHandle();
    return handle ? QtScaleFactor(*handle) : 1.0;
}

} // namespace

std::unique_ptr<SubsurfaceDisplay> SubsurfaceDisplay::For(
    QWidget& area, QPoint at, std::shared_ptr<WaylandClient> client)
{
    if (!client || !client->compositor() || !client->subcompositor() || !client->shm())
        return nullptr;
    QWidget* window = area.window();
    window->winId();
    wl_surface* parent = WaylandSurfaceOf(*window->windowHandle());
    if (!parent)
        return nullptr;
    std::unique_ptr<SubsurfaceDisplay> display(new SubsurfaceDisplay(std::move(client), area, at));
    if (!display->Attach(parent))
        return nullptr;
    return display;
}

SubsurfaceDisplay::SubsurfaceDisplay(
    std::shared_ptr<WaylandClient> client, QWidget& area, QPoint at)
    : m_client(std::move(client))
    , m_area(area)
    , m_at(at)
{
}

// Each picture pixel is a whole block of buffer pixels: Qt's own scale factor counts in whole
// steps, rounded down so that the picture never reaches past its area. The buffer's sides stay
// whole multiples of the buffer scale, as the compositor requires.
int SubsurfaceDisplay::WindowScale() const
{
    QWidget const& window = *m_area.window();
    int const qt_scale = std::max(1, static_cast<int>(std::floor(QtScaleOf(window) + 0.01)));
    return BufferScaleOf(window) * qt_scale;
}

// Where the area's point lies on the window's surface, in the compositor's units.
QPoint SubsurfaceDisplay::PlaceInWindow() const
{
    QWidget const& window = *m_area.window();
    QPointF const logical = m_area.mapTo(&window, m_at);
    double const qt_scale = QtScaleOf(window);
    return { static_cast<int>(std::lround(logical.x() * qt_scale)),
        static_cast<int>(std::lround(logical.y() * qt_scale)) };
}

// Our surface, on the window's, with its top-left corner over the picture area. The pointer
// passes through it to the window below, where Qt takes it as ever; the window's own commit
// puts it in place.
bool SubsurfaceDisplay::Attach(wl_surface* parent)
{
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_client->compositor())) < 3)
        return false;
    m_surface = wl_compositor_create_surface(m_client->compositor());
    if (!m_surface)
        return false;
    m_subsurface = wl_subcompositor_get_subsurface(m_client->subcompositor(), m_surface, parent);
    if (!m_subsurface)
        return false;
    m_placed = PlaceInWindow();
    wl_subsurface_set_position(m_subsurface, m_placed.x(), m_placed.y());
    // Our frames go on screen when we commit them, not when Qt next commits the window.
    wl_subsurface_set_desync(m_subsurface);
    wl_region* nothing = wl_compositor_create_region(m_client->compositor());
    wl_surface_set_input_region(m_surface, nothing);
    wl_region_destroy(nothing);
    m_scale = WindowScale();
    wl_surface_set_buffer_scale(m_surface, BufferScaleOf(*m_area.window()));
    return true;
}

SubsurfaceDisplay::~SubsurfaceDisplay()
{
    if (m_drawing)
        wl_callback_destroy(m_drawing);
    ReleaseMemory();
    if (m_subsurface)
        wl_subsurface_destroy(m_subsurface);
    if (m_surface)
        wl_surface_destroy(m_surface);
    m_client->Flush();
}

void SubsurfaceDisplay::ReleaseMemory()
{
    for (Buffer& buffer : m_buffers) {
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        buffer = {};
    }
    if (m_pool)
        wl_shm_pool_destroy(std::exchange(m_pool, nullptr));
    if (m_pixels)
        munmap(std::exchange(m_pixels, nullptr), m_used);
    if (m_memory >= 0)
        close(std::exchange(m_memory, -1));
    m_used = 0;
}

QImage const* SubsurfaceDisplay::PictureOf(int index) const
{
    auto const at = static_cast<std::size_t>(index);
    return at < m_pictures.size() ? m_pictures[at] : nullptr;
}

bool SubsurfaceDisplay::Allocate(std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        errno = EFBIG;
        CannotShare("the frames' size");
        return false;
    }
    m_memory = memfd_create("zaveth-engine frames", MFD_CLOEXEC);
    if (m_memory < 0) {
        CannotShare("memfd_create");
        return false;
    }
    if (ftruncate(m_memory, static_cast<off_t>(size)) != 0) {
        CannotShare("ftruncate");
        return false;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_memory, 0);
    if (pixels == MAP_FAILED) {
        CannotShare("mmap");
        return false;
    }
    m_pixels = static_cast<unsigned char*>(pixels);
    m_used = size;
    m_pool = wl_shm_create_pool(m_client->shm(), m_memory, static_cast<std::int32_t>(size));
    return true;
}

bool SubsurfaceDisplay::MakeBuffers(QImage const& picture)
{
    m_buffer_size = picture.size() * m_scale;
    std::size_t const stride = static_cast<std::size_t>(m_buffer_size.width()) * 4;
    std::size_t const size = stride * static_cast<std::size_t>(m_buffer_size.height());
    if (!Allocate(size * buffer_count))
        return false;
    static wl_buffer_listener const listener { &SubsurfaceDisplay::Released };
    for (std::size_t i = 0; i < m_buffers.size(); ++i) {
        Buffer& buffer = m_buffers[i];
        buffer.offset = i * size;
        buffer.buffer = wl_shm_pool_create_buffer(m_pool, static_cast<std::int32_t>(buffer.offset),
            m_buffer_size.width(), m_buffer_size.height(), static_cast<std::int32_t>(stride),
            WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &listener, &buffer);
    }
    return true;
}

bool SubsurfaceDisplay::Take(int index, QImage const& picture)
{
    auto const at = static_cast<std::size_t>(index);
    if (at >= m_pictures.size())
        m_pictures.resize(at + 1, nullptr);
    m_pictures[at] = &picture;
    if (m_pool)
        return true;
    bool const made = MakeBuffers(picture);
    m_client->Flush();
    return made;
}

// The buffers again at the new scale; the frame on screen goes again at once.
bool SubsurfaceDisplay::Rescale(int scale)
{
    m_scale = scale;
    ReleaseMemory();
    QImage const* any = m_committed ? PictureOf(*m_committed) : nullptr;
    for (std::size_t i = 0; !any && i < m_pictures.size(); ++i)
        any = m_pictures[i];
    if (any && !MakeBuffers(*any))
        return false;
    wl_surface_set_buffer_scale(m_surface, BufferScaleOf(*m_area.window()));
    if (m_committed && !m_wanted)
        m_wanted = m_committed;
    m_committed.reset();
    return true;
}

// The pump that ended the pass before has just taken in the compositor's answers: this only
// sends the frame if the compositor is ready for it.
void SubsurfaceDisplay::Show(int index)
{
    m_wanted = index;
    CommitWanted();
}

// The window's scale and the area's place are looked at now and then, not on every pass of a
// loop that may turn a hundred thousand times a second: asking Qt for them costs more than the
// pass.
void SubsurfaceDisplay::WaitUntilShown()
{
    if (m_lost)
        return;
    auto const now = Clock::now();
    if (now - m_followed > follow_interval)
        Follow();
    if (m_drawing && now - m_drawing_since > longest_drawing)
        wl_callback_destroy(std::exchange(m_drawing, nullptr));
    CommitWanted();
}

void SubsurfaceDisplay::Follow()
{
    m_followed = Clock::now();
    if (m_lost)
        return;
    if (int const scale = WindowScale(); scale != m_scale && !Rescale(scale)) {
        m_lost = true;
        return;
    }
    if (QPoint const placed = PlaceInWindow(); placed != m_placed) {
        m_placed = placed;
        wl_subsurface_set_position(m_subsurface, placed.x(), placed.y());
        // Placed by the window's next commit, which its repaint for the move makes.
        m_area.window()->update();
    }
}

void SubsurfaceDisplay::CommitWanted()
{
    if (m_lost || m_drawing || !m_wanted || m_wanted == m_committed || !PictureOf(*m_wanted))
        return;
    if (Buffer* buffer = FreeBuffer(*m_wanted))
        Commit(*m_wanted, *buffer);
}

// A buffer the compositor has let go of: one that holds the frame already if there is one, else
// any. None while the compositor still reads them all; the frame then goes at a later pump.
SubsurfaceDisplay::Buffer* SubsurfaceDisplay::FreeBuffer(int index)
{
    Buffer* free = nullptr;
    for (Buffer& buffer : m_buffers) {
        if (buffer.busy || !buffer.buffer)
            continue;
        if (buffer.holds == index)
            return &buffer;
        if (!free)
            free = &buffer;
    }
    return free;
}

void SubsurfaceDisplay::Commit(int index, Buffer& buffer)
{
    QImage const& picture = *PictureOf(index);
    auto* pixels = reinterpret_cast<std::uint32_t*>(m_pixels + buffer.offset);
    auto const stride = static_cast<std::size_t>(m_buffer_size.width());
    if (QImage const* held = buffer.holds ? PictureOf(*buffer.holds) : nullptr)
        WritePictureChanges(*held, picture, pixels, stride, m_scale);
    else
        WritePicture(picture, pixels, stride, m_scale);
    buffer.holds = index;
    // What changes on screen is what differs from the frame shown last, whichever buffer held it:
    // a compositor may keep the surface's pixels and take only that part from the new buffer.
    QImage const* shown = m_committed ? PictureOf(*m_committed) : nullptr;
    QRect const changed = shown ? DifferingPart(*shown, picture) : picture.rect();
    wl_surface_attach(m_surface, buffer.buffer, 0, 0);
    // In the buffer's pixels where the compositor takes that; else the whole surface.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_surface)) >= 4) {
        QRect const damage(changed.topLeft() * m_scale, changed.size() * m_scale);
        wl_surface_damage_buffer(
            m_surface, damage.x(), damage.y(), damage.width(), damage.height());
    } else {
        wl_surface_damage(m_surface, 0, 0, std::numeric_limits<std::int32_t>::max(),
            std::numeric_limits<std::int32_t>::max());
    }
    m_drawing = wl_surface_frame(m_surface);
    m_drawing_since = Clock::now();
    static wl_callback_listener const listener { &SubsurfaceDisplay::Drawn };
    wl_callback_add_listener(m_drawing, &listener, this);
    wl_surface_commit(m_surface);
    buffer.busy = true;
    m_committed = index;
    m_client->Flush();
}

void SubsurfaceDisplay::Drawn(void* data, wl_callback* callback, std::uint32_t)
{
    auto& display = *static_cast<SubsurfaceDisplay*>(data);
    wl_callback_destroy(callback);
    display.m_drawing = nullptr;
}

void SubsurfaceDisplay::Released(void* data, wl_buffer*)
{
    static_cast<Buffer*>(data)->busy = false;
}

void SubsurfaceDisplay::Paint(QPainter& painter, int index)
{
    if (QImage const* picture = PictureOf(index))
        PaintPicture(painter, m_at, *picture);
}
