/*
 * Keeps pictures as pixmaps in the X server and puts one on screen with a single copy request.
 * ForWindow returns null unless the window's pixels are laid out like QImage's Format_RGB32, and
 * its caller must then paint another way. Upload comes first, and Show takes the id it returned.
 * Show leaves a marker request's sequence number in m_in_flight, and WaitUntilShown collects that
 * reply. The connection is borrowed from Qt; the destructor frees the pixmaps and the graphics
 * context.
 */
#include "server_pictures.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes over a reply or error that xcb allocated with malloc; a null one stays null, so callers
// can test the result.
template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply)
{
    return { reply, &std::free };
}

// The result points into the connection's setup data and must not be freed; it is null when no
// screen lists the id.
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
    // Format_RGB32 is a native 32-bit integer with blue in its lowest byte, so both ends must put
    // the low byte first for rows to go unswapped.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian
        || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    // Depth alone does not settle the storage: a server may pack depth 24 into 3 bytes per pixel,
    // which 4-byte pixels would not fit.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    return false;
}

[[noreturn]] void Fail(char const* what, int error)
{
    std::fprintf(stderr, "zaveth-engine: the X server could not %s (X error %d)\n", what, error);
    std::exit(EXIT_FAILURE);
}

} // namespace

std::unique_ptr<ServerPictures> ServerPictures::ForWindow(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window.isWindow() || window.devicePixelRatio() != 1.0)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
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
    return std::unique_ptr<ServerPictures>(new ServerPictures(connection, id, geometry->depth));
}

ServerPictures::ServerPictures(
    xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth)
    : m_connection(connection)
    , m_window(window)
    , m_depth(depth)
    , m_gc(xcb_generate_id(connection))
{
    // A copy from a pixmap never has hidden source areas; without this every copy would also
    // send the client a NoExpose event.
    std::uint32_t const no_exposures = 0;
    xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

ServerPictures::~ServerPictures()
{
    WaitUntilShown();
    for (Pixmap const pixmap : m_pixmaps)
        xcb_free_pixmap(m_connection, pixmap);
    xcb_free_gc(m_connection, m_gc);
    // xcb only queues the frees above until a flush; the connection itself stays open for Qt.
    xcb_flush(m_connection);
}

ServerPictures::Pixmap ServerPictures::Upload(QImage const& picture)
{
    QImage const pixels = picture.convertToFormat(QImage::Format_RGB32);
    auto const width = static_cast<std::uint16_t>(pixels.width());
    auto const height = static_cast<std::uint16_t>(pixels.height());
    Pixmap const pixmap = xcb_generate_id(m_connection);
    // The pixmap takes the window's depth because the server refuses to copy between different
    // depths.
    auto const created
        = xcb_create_pixmap_checked(m_connection, m_depth, pixmap, m_window, width, height);
    // An empty picture has width 0, which the server refuses, so the program ends here before
    // row_bytes could be a zero divisor.
    if (auto const error = Owned(xcb_request_check(m_connection, created)))
        Fail("make room for a frame", error->error_code);
    m_pixmaps.push_back(pixmap);

    // In bands that each fit in one request; the header of a PutImage request is 24 bytes.
    auto const row_bytes = static_cast<std::uint32_t>(pixels.bytesPerLine());
    std::uint32_t const request_bytes = xcb_get_maximum_request_length(m_connection) * 4;
    // The limit above is counted in 4-byte units. With 65535 units and rows of 4000 bytes, (262140
    // - 24) / 4000 gives 65 rows, so a height of 300 goes as four bands of 65 and one of 40. The
    // minimum of 1 keeps the loop advancing.
    int const band = std::max(1, static_cast<int>((request_bytes - 24) / row_bytes));
    std::vector<xcb_void_cookie_t> puts;
    for (int top = 0; top < height; top += band) {
        int const rows = std::min(band, height - top);
        puts.push_back(xcb_put_image_checked(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc,
            width, static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, m_depth,
            row_bytes * static_cast<std::uint32_t>(rows), pixels.constScanLine(top)));
    }
    // All bands are sent before the first check, so the checks cost about one round trip, not one
    // per band.
    for (xcb_void_cookie_t const put : puts)
        if (auto const error = Owned(xcb_request_check(m_connection, put)))
            Fail("take a frame", error->error_code);
    return pixmap;
}

void ServerPictures::Show(Pixmap pixmap, QPoint at, QSize size)
{
    // Never more than one frame in flight: a loop that outruns the server waits for it here.
    WaitUntilShown();
    xcb_copy_area(m_connection, pixmap, m_window, m_gc, 0, 0, static_cast<std::int16_t>(at.x()),
        static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(size.width()),
        static_cast<std::uint16_t>(size.height()));
    // Any request with a reply will do: the server answers it after it has done the copy.
    m_in_flight = xcb_get_input_focus(m_connection).sequence;
    xcb_flush(m_connection);
}

void ServerPictures::WaitUntilShown()
{
    if (!m_in_flight)
        return;
    // Emptied as it is read, because a reply can be collected only once; a second call then
    // returns at once.
    xcb_get_input_focus_cookie_t const cookie { *std::exchange(m_in_flight, std::nullopt) };
    std::free(xcb_get_input_focus_reply(m_connection, cookie, nullptr));
}
