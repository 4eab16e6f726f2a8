// SPDX-License-Identifier: MIT
#include "picture_pixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <array>
#include <cstring>
#include <utility>

namespace {

using ColourTable = std::array<std::uint32_t, 256>;

// Every entry starts as opaque black, so a pixel whose index lies past the picture's own colours
// still finds an entry: with 16 colours, 16 to 255 give black. A byte cannot index beyond the 256.
ColourTable OpaqueColours(QImage const& picture)
{
    ColourTable table {};
    table.fill(0xff000000u);
    QList<QRgb> const colours = picture.colorTable();
    for (std::size_t i = 0; i < table.size() && i < std::size_t(colours.size()); ++i)
        table[i] = colours[qsizetype(i)] | 0xff000000u;
    return table;
}

// Writes the part `from` of a 256-colour picture, unscaled, with its top-left pixel at `out`.
void WriteIndexed(QImage const& picture, QRect from, std::uint32_t* out, std::size_t stride)
{
    ColourTable const table = OpaqueColours(picture);
    for (int y = from.top(); y <= from.bottom(); ++y, out += stride) {
        uchar const* line = picture.constScanLine(y) + from.left();
        for (int x = 0; x < from.width(); ++x)
            out[x] = table[line[x]];
    }
}

} // namespace

// The stride counts 32-bit pixels, not bytes, and `out` needs room for height times scale rows. An
// indexed picture at scale 1 skips the conversion and its temporary image.
void WritePicture(QImage const& picture, std::uint32_t* out, std::size_t stride, int scale)
{
    if (picture.format() == QImage::Format_Indexed8 && scale == 1) {
        WriteIndexed(picture, picture.rect(), out, stride);
        return;
    }
    QImage const rgb = picture.format() == QImage::Format_RGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    auto const width = static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(scale);
    // Each source row is widened once and then copied whole for its repeats. At scale 2, 949
    // pixels become 1898, and one memcpy of 7592 bytes makes the second row; `out` moves on by
    // `scale` strides in all.
    for (int y = 0; y < rgb.height(); ++y) {
        auto const* row = reinterpret_cast<std::uint32_t const*>(rgb.constScanLine(y));
        std::uint32_t* const first = out;
        std::uint32_t* pixel = out;
        for (int x = 0; x < rgb.width(); ++x)
            for (int copy = 0; copy < scale; ++copy)
                *pixel++ = row[x] | 0xff000000u;
        out += stride;
        for (int copy = 1; copy < scale; ++copy, out += stride)
            std::memcpy(out, first, width * sizeof(std::uint32_t));
    }
}

// Writes straight into the target's memory when the result is a plain copy of pixels: a raster
// RGB32 image, an indexed picture, no more than a shift, and no scaling or blending. Anything else
// goes through drawImage.
void PaintPicture(QPainter& painter, QPoint at, QImage const& picture)
{
    QPaintEngine* engine = painter.paintEngine();
    auto* target = engine && engine->type() == QPaintEngine::Raster
        ? dynamic_cast<QImage*>(engine->paintDevice())
        : nullptr;
    QTransform const to_device = painter.deviceTransform();
    if (!target || target->format() != QImage::Format_RGB32
        || picture.format() != QImage::Format_Indexed8 || to_device.type() > QTransform::TxTranslate
        || target->devicePixelRatio() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.opacity() != 1.0) {
        painter.drawImage(at, picture);
        return;
    }
    // The clip is in the painter's logical coordinates, as `area` is, so the two are intersected
    // before mapping to the device.
    QRect area(at, picture.size());
    if (painter.hasClipping())
        area &= painter.clipBoundingRect().toAlignedRect();
    QRect const device = to_device.mapRect(area) & target->rect();
    if (device.isEmpty())
        return;
    // Where clipping cut the left or top, the source starts further in: a picture at (1, 1),
    // shifted down by 20, lands at (1, 21); if the visible part begins at (11, 26), copying starts
    // from its pixel (10, 5).
    QPoint const from = device.topLeft() - to_device.map(at);
    // The engine paints into the image's own memory: reached through the non-const scanLine(),
    // an image shared with another would be detached first, and written where nothing shows.
    auto* out = reinterpret_cast<std::uint32_t*>(
                    const_cast<uchar*>(std::as_const(*target).constScanLine(device.top())))
        + device.left();
    WriteIndexed(picture, QRect(from, device.size()), out,
        static_cast<std::size_t>(target->bytesPerLine()) / 4);
}
