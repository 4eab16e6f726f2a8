// SPDX-License-Identifier: MIT
#include "display/picture_pixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// A picture's pixels as opaque 32-bit values: a 256-colour picture through its colour table, any
// other converted once to 32 bits. Made once for all the parts of the picture written.
class PixelSource {
public:
    explicit PixelSource(QImage const& picture)
        : m_indexed(picture.format() == QImage::Format_Indexed8)
        , m_picture(m_indexed || picture.format() == QImage::Format_RGB32
                  ? picture
                  : picture.convertToFormat(QImage::Format_RGB32))
    {
        if (!m_indexed)
            return;
        // Indices past the table show black, as Qt draws them.
        m_table.fill(0xff000000u);
        QList<QRgb> const colours = picture.colorTable();
        for (std::size_t i = 0; i < m_table.size() && i < std::size_t(colours.size()); ++i)
            m_table[i] = colours[qsizetype(i)] | 0xff000000u;
    }

    // Writes the part `from` with its top-left pixel at `out`, each pixel as a `scale` × `scale`
    // block, rows `stride` pixels apart.
    void Write(QRect from, std::uint32_t* out, std::size_t stride, int scale) const
    {
        auto const blocks = static_cast<std::size_t>(scale);
        std::size_t const width = static_cast<std::size_t>(from.width()) * blocks;
        for (int y = from.top(); y <= from.bottom(); ++y) {
            std::uint32_t* const first = out;
            std::uint32_t* pixel = out;
            if (m_indexed) {
                uchar const* line = m_picture.constScanLine(y) + from.left();
                for (int x = 0; x < from.width(); ++x)
                    pixel = std::fill_n(pixel, blocks, m_table[line[x]]);
            } else {
                auto const* line
                    = reinterpret_cast<std::uint32_t const*>(m_picture.constScanLine(y))
                    + from.left();
                for (int x = 0; x < from.width(); ++x)
                    pixel = std::fill_n(pixel, blocks, line[x] | 0xff000000u);
            }
            out += stride;
            for (int copy = 1; copy < scale; ++copy, out += stride)
                std::memcpy(out, first, width * sizeof(std::uint32_t));
        }
    }

private:
    bool m_indexed;
    QImage m_picture;
    std::array<std::uint32_t, 256> m_table {};
};

// Formats whose opaque pixels are 0xffRRGGBB in memory. Qt's X11 backing store is premultiplied
// ARGB even on a 24-bit screen, where it blends faster; an opaque pixel is the same in all three.
bool HoldsOpaquePixelsAsWritten(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

void WritePicture(QImage const& picture, std::uint32_t* out, std::size_t stride, int scale)
{
    PixelSource(picture).Write(picture.rect(), out, stride, scale);
}

namespace {

bool Comparable(QImage const& before, QImage const& after)
{
    return before.size() == after.size() && before.format() == QImage::Format_Indexed8
        && after.format() == QImage::Format_Indexed8 && before.colorTable() == after.colorTable();
}

// Calls `run` with each stretch of a row in which two comparable pictures differ, one row after
// the other; rows that are the same are passed over whole.
template <typename Run>
void ForEachDifferingRun(QImage const& before, QImage const& after, Run run)
{
    auto const width = static_cast<std::size_t>(after.width());
    for (int y = 0; y < after.height(); ++y) {
        uchar const* was = before.constScanLine(y);
        uchar const* now = after.constScanLine(y);
        if (std::memcmp(was, now, width) == 0)
            continue;
        for (std::size_t x = 0; x < width;) {
            if (was[x] == now[x]) {
                ++x;
                continue;
            }
            std::size_t end = x + 1;
            while (end < width && was[end] != now[end])
                ++end;
            run(QRect(static_cast<int>(x), y, static_cast<int>(end - x), 1));
            x = end;
        }
    }
}

} // namespace

QRect DifferingPart(QImage const& before, QImage const& after)
{
    if (!Comparable(before, after))
        return after.rect();
    QRect part;
    ForEachDifferingRun(before, after, [&](QRect run) { part |= run; });
    return part;
}

QRect WritePictureChanges(
    QImage const& before, QImage const& after, std::uint32_t* out, std::size_t stride, int scale)
{
    if (!Comparable(before, after)) {
        WritePicture(after, out, stride, scale);
        return after.rect();
    }
    PixelSource const source(after);
    auto const blocks = static_cast<std::size_t>(scale);
    QRect changed;
    ForEachDifferingRun(before, after, [&](QRect run) {
        auto const row = static_cast<std::size_t>(run.y()) * blocks * stride;
        source.Write(run, out + row + static_cast<std::size_t>(run.x()) * blocks, stride, scale);
        changed |= run;
    });
    return changed;
}

void PaintPicture(QPainter& painter, QPoint at, QImage const& picture)
{
    QPaintEngine* engine = painter.paintEngine();
    auto* target = engine && engine->type() == QPaintEngine::Raster
        ? dynamic_cast<QImage*>(engine->paintDevice())
        : nullptr;
    QTransform const to_device = painter.deviceTransform();
    if (!target || !HoldsOpaquePixelsAsWritten(target->format())
        || picture.format() != QImage::Format_Indexed8 || to_device.type() > QTransform::TxTranslate
        || target->devicePixelRatio() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.opacity() != 1.0) {
        painter.drawImage(at, picture);
        return;
    }
    // Only what drawImage would paint: what the painter's own clip lets through, and what the
    // engine's system clip does. A repaint's region is the system clip, in device pixels: the
    // part asked for, less what other widgets cover. It need not be one rectangle.
    QRect const whole(at, picture.size());
    QRegion const wanted = painter.hasClipping() ? painter.clipRegion() & whole : QRegion(whole);
    QRegion device_wanted = to_device.map(wanted) & target->rect();
    if (QRegion const system = engine->systemClip(); !system.isEmpty())
        device_wanted &= system;
    QPoint const origin = to_device.map(at);
    auto const stride = static_cast<std::size_t>(target->bytesPerLine()) / 4;
    PixelSource const source(picture);
    for (QRect const& device : device_wanted) {
        // The engine paints into the image's own memory: reached through the non-const
        // scanLine(), an image shared with another would be detached first, and written where
        // nothing shows.
        auto* out = reinterpret_cast<std::uint32_t*>(
                        const_cast<uchar*>(std::as_const(*target).constScanLine(device.top())))
            + device.left();
        source.Write(QRect(device.topLeft() - origin, device.size()), out, stride, 1);
    }
}
