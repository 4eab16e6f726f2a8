// SPDX-License-Identifier: MIT
#include "frames/engine_drawing.h"
#include "frames/palette.h"
#include "frames/png_writer.h"

#include <QImage>
#include <gtest/gtest.h>
#include <string>

namespace {

using frames::Canvas;

// Encodes canvases as PNG, decodes them with Qt and compares the result with the canvas by colour,
// not by palette index. Engine frames serve as realistic input, and small made-up canvases cover
// the two extremes of palette size.
void ExpectSamePixels(QImage const& image, Canvas const& canvas)
{
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), canvas.width());
    ASSERT_EQ(image.height(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            frames::Rgb const colour = frames::palette[canvas.At(x, y)];
            // `pixel` looks the index up in the image's own colour table, so the comparison holds
            // even where the PNG numbers its colours differently from `frames::palette`.
            ASSERT_EQ(image.pixel(x, y), qRgb(colour.red, colour.green, colour.blue))
                << "at " << x << ", " << y;
        }
}

QImage Decoded(std::vector<std::uint8_t> const& png)
{
    return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
}

// Qt's PNG reader checks every chunk's CRC and the stream's Adler-32.
TEST(PngWriter, QtReadsTheEngineFramesPixelForPixel)
{
    for (int slot : { 0, 7, 17 }) {
        Canvas const frame = frames::DrawEngine(slot);
        auto const png = frames::EncodePng(frame);
        SCOPED_TRACE("slot " + std::to_string(slot));
        ExpectSamePixels(Decoded(png), frame);
    }
}

TEST(PngWriter, KeepsOnlyTheColoursUsed)
{
    Canvas one(3, 2, frames::colour::orange);
    QImage const image = Decoded(frames::EncodePng(one));
    EXPECT_EQ(image.colorCount(), 1);
    ExpectSamePixels(image, one);

    // The middle row holds each index from 0 to 255 once, and the rows around it stay 0, so no
    // palette entry can be dropped.
    Canvas every(256, 3, 0);
    for (int x = 0; x < 256; ++x)
        every.Set(x, 1, static_cast<std::uint8_t>(x));
    QImage const all = Decoded(frames::EncodePng(every));
    EXPECT_EQ(all.colorCount(), 256);
    ExpectSamePixels(all, every);
}

TEST(PngWriter, AFrameIsAFewKilobytes)
{
    EXPECT_LT(frames::EncodePng(frames::DrawEngine(0)).size(), 8000u);
}

} // namespace
