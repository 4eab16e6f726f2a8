// SPDX-License-Identifier: MIT
#include "display/x11/server_display.h"

#include "base/end_now.h"
#include "connections/x11_connection.h"
#include "display/picture_pixels.h"

#include <QEvent>
#include <QPainter>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <utility>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

xcb_visualtype_t const* FindVisual(xcb_setup_t const* setup, xcb_visualid_t id)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals))
                if (visuals.data->visual_id == id)
                    return visuals.data;
    return nullptr;
}

// The server stores a pixel of this depth the way a Format_RGB32 scan line holds it in memory.
bool StoresLikeRgb32(xcb_setup_t const* setup, std::uint8_t depth)
{
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian
        || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    return false;
}

[[noreturn]] void Fail(char const* what, int error)
{
    EndNow(EXIT_FAILURE,
        std::string("the X server could not ") + what + " (X error " + std::to_string(error) + ")");
}

} // namespace

std::unique_ptr<ServerDisplay> ServerDisplay::For(QWidget& area, QPoint at)
{
    xcb_connection_t* connection = X11Connection();
    QWidget& window = *area.window();
    if (!connection || window.devicePixelRatio() != 1.0)
        return nullptr;
    auto const id = static_cast<xcb_window_t>(window.winId());
    auto const geometry
        = Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    auto const attributes = Owned(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!geometry || !attributes)
        return nullptr;
    xcb_setup_t const* setup = xcb_get_setup(connection);
    xcb_visualtype_t const* visual = FindVisual(setup, attributes->visual);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000
        || visual->green_mask != 0x00ff00 || visual->blue_mask != 0x0000ff
        || !StoresLikeRgb32(setup, geometry->depth))
        return nullptr;
    return std::unique_ptr<ServerDisplay>(
        new ServerDisplay(area, at, connection, id, geometry->depth));
}

ServerDisplay::ServerDisplay(QWidget& area, QPoint at, xcb_connection_t* connection,
    std::uint32_t window, std::uint8_t depth)
    : m_area(area)
    , m_at(at)
    , m_connection(connection)
    , m_window(window)
    , m_depth(depth)
    , m_gc(xcb_generate_id(connection))
{
    // A copy from a pixmap never has hidden source areas; without this every copy would also
    // send the client a NoExpose event.
    std::uint32_t const no_exposures = 0;
    xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    area.window()->windowHandle()->installEventFilter(this);
}

ServerDisplay::~ServerDisplay()
{
    WaitUntilShown();
    ReleaseStaging();
    for (Frame const& frame : m_frames)
        if (frame.on_server != 0)
            xcb_free_pixmap(m_connection, frame.on_server);
    xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
}

ServerDisplay::Frame& ServerDisplay::At(int index)
{
    return EntryOf(m_frames, index);
}

// The first picture is shown as soon as it is taken, and Qt paints it sooner than the server
// could take it: it goes to the server along with the second.
bool ServerDisplay::Take(int index, QImage const& picture)
{
    bool const first = m_frames.empty();
    At(index).picture = &picture;
    if (first) {
        m_painted_first = index;
        return true;
    }
    if (m_painted_first)
        Upload(*std::exchange(m_painted_first, std::nullopt));
    Upload(index);
    return true;
}

void ServerDisplay::Upload(int index)
{
    Frame& frame = At(index);
    if (frame.on_server == 0)
        frame.on_server = UploadPixels(*frame.picture);
}

void ServerDisplay::Show(int index)
{
    Frame const& frame = At(index);
    QRect const where(m_at, frame.picture->size());
    // The server's copy is unscaled; a window moved to a scaled screen is painted by Qt, and so is
    // a picture not yet in the server. Either way the picture goes on screen now.
    if (frame.on_server == 0 || m_area.devicePixelRatio() != 1.0) {
        m_area.repaint(where);
        return;
    }
    // Never more than one frame in flight: a loop that outruns the server waits for it here.
    WaitUntilShown();
    QPoint const at = m_area.mapTo(m_area.window(), where.topLeft());
    xcb_copy_area(m_connection, frame.on_server, m_window, m_gc, 0, 0,
        static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
        static_cast<std::uint16_t>(where.width()), static_cast<std::uint16_t>(where.height()));
    // Any request with a reply will do: the server answers it after it has done the copy.
    m_in_flight = xcb_get_input_focus(m_connection).sequence;
    xcb_flush(m_connection);
}

// Qt paints the picture only now and then (at start, when exposed), and converts its colours
// straight into the backing store as it does: no converted copy is kept.
void ServerDisplay::Paint(QPainter& painter, int index)
{
    PaintPicture(painter, m_at, *At(index).picture);
}

// Frames shown by the server's copy are not in Qt's backing store, which still holds the
// picture of the last time Qt painted. When the window system asks for part of the window again,
// Qt puts back what its backing store holds: have it paint the area, with the current picture,
// there first.
bool ServerDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose)
        m_area.update();
    return QObject::eventFilter(watched, event);
}

ServerDisplay::Pixmap ServerDisplay::UploadPixels(QImage const& picture)
{
    // The previous picture must be out of the shared memory before this one goes there.
    FinishUpload();
    auto const width = static_cast<std::uint16_t>(picture.width());
    auto const height = static_cast<std::uint16_t>(picture.height());
    Pixmap const pixmap = xcb_generate_id(m_connection);
    m_uploading.push_back(
        xcb_create_pixmap_checked(m_connection, m_depth, pixmap, m_window, width, height).sequence);

    std::size_t const pixel_count = std::size_t { width } * height;
    if (auto* shared = static_cast<std::uint32_t*>(StagingMemory(pixel_count * 4))) {
        WritePicture(picture, shared, width);
        // Not waited for here: the server fills the pixmap while the start-up goes on, and a copy
        // from it, sent later on the same connection, comes after.
        m_uploading.push_back(xcb_shm_put_image_checked(m_connection, pixmap, m_gc, width, height,
            0, 0, width, height, 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_staging.segment, 0)
                                  .sequence);
        xcb_flush(m_connection);
        return pixmap;
    }

    std::vector<std::uint32_t> pixels(pixel_count);
    WritePicture(picture, pixels.data(), width);
    // In bands that each fit in one request; the header of a PutImage request is 24 bytes.
    std::uint32_t const row_bytes = std::uint32_t { width } * 4;
    std::uint32_t const request_bytes = xcb_get_maximum_request_length(m_connection) * 4;
    int const band = std::max(1, static_cast<int>((request_bytes - 24) / std::max(row_bytes, 4U)));
    for (int top = 0; top < height; top += band) {
        int const rows = std::min(band, height - top);
        m_uploading.push_back(xcb_put_image_checked(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap,
            m_gc, width, static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
            m_depth, row_bytes * static_cast<std::uint32_t>(rows),
            reinterpret_cast<std::uint8_t const*>(
                pixels.data() + static_cast<std::ptrdiff_t>(top) * width))
                                  .sequence);
    }
    return pixmap;
}

void ServerDisplay::FinishUpload()
{
    // The frame loop passes here twice a pass, long after the last upload.
    if (m_uploading.empty())
        return;
    for (unsigned const sequence : std::exchange(m_uploading, {}))
        if (auto const error = Owned(xcb_request_check(m_connection, { sequence })))
            Fail("take a frame", error->error_code);
}

void* ServerDisplay::StagingMemory(std::size_t size)
{
    if (m_staging.memory && m_staging.size >= size)
        return m_staging.memory;
    // A picture of no size needs no memory and says nothing about the server.
    if (m_staging_refused || size == 0)
        return nullptr;
    ReleaseStaging();
    void* memory = AttachStaging(size);
    m_staging_refused = memory == nullptr;
    return memory;
}

void* ServerDisplay::AttachStaging(std::size_t size)
{
    auto const* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return nullptr;
    int const id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* memory = shmat(id, nullptr, 0);
    // shmat's failure is the address -1.
    bool const mapped = reinterpret_cast<std::intptr_t>(memory) != -1;
    xcb_shm_seg_t const segment = xcb_generate_id(m_connection);
    // A server on another machine cannot attach our memory and says so here.
    bool const attached = mapped
        && !Owned(
            xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, id, 0)));
    // Once both sides have attached, the segment goes away with the last of them.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        if (mapped)
            shmdt(memory);
        return nullptr;
    }
    m_staging = { segment, memory, size };
    return memory;
}

void ServerDisplay::ReleaseStaging()
{
    if (!m_staging.memory)
        return;
    xcb_shm_detach(m_connection, m_staging.segment);
    xcb_flush(m_connection);
    shmdt(m_staging.memory);
    m_staging = {};
}

void ServerDisplay::WaitUntilShown()
{
    FinishUpload();
    if (!m_in_flight)
        return;
    xcb_get_input_focus_cookie_t const cookie { *std::exchange(m_in_flight, std::nullopt) };
    std::free(xcb_get_input_focus_reply(m_connection, cookie, nullptr));
}
