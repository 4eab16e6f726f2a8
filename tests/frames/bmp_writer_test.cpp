// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "frames/bmp_writer.h"
#include "frames/palette.h"
#include "tests/frames/rle8_reader.h"

#include <QImage>
#include <gtest/gtest.h>
#include <random>

namespace {

using frames::Canvas;

// Round-trips canvases through the BMP encoder: each test picture is encoded once, and the same
// bytes are then checked twice. The first check reads the raw bytes at fixed offsets and decodes
// the pixel data with the strict RLE8 reader. The second hands the whole file to Qt, so an error
// shared by the encoder and our own reader can still show. Both compare against the canvas that
// was encoded, row by row, and against the shared palette.
std::uint32_t Read32(std::span<std::uint8_t const> bytes, std::size_t at)
{
    // The top byte is widened before its shift: promoted to a signed int, a value of 128 or more
    // shifted by 24 would not fit. The caller must make sure that four bytes follow `at`.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16
        | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Read16(std::span<std::uint8_t const> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Checks every header field, the palette, and that the pixel data decodes strictly to the
// canvas's own pixels, bottom row first.
void ExpectWellFormed(std::vector<std::uint8_t> const& bmp, Canvas const& canvas)
{
    // Fatal, because the reads below index without a bounds check, up to byte 1077, the last of
    // the palette.
    ASSERT_GE(bmp.size(), frames::pixel_data_offset);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Read32(bmp, 2), bmp.size()); // file size
    EXPECT_EQ(Read32(bmp, 6), 0u); // reserved
    EXPECT_EQ(Read32(bmp, 10), 1078u); // pixel data offset
    EXPECT_EQ(Read32(bmp, 14), 40u); // information header size
    EXPECT_EQ(Read32(bmp, 18), static_cast<std::uint32_t>(canvas.width()));
    EXPECT_EQ(Read32(bmp, 22), static_cast<std::uint32_t>(canvas.height())); // positive: bottom-up
    EXPECT_EQ(Read16(bmp, 26), 1); // planes
    EXPECT_EQ(Read16(bmp, 28), 8); // bits per pixel
    EXPECT_EQ(Read32(bmp, 30), 1u); // RLE8
    EXPECT_EQ(Read32(bmp, 34), bmp.size() - 1078); // image size
    EXPECT_EQ(Read32(bmp, 38), 0u); // horizontal resolution
    EXPECT_EQ(Read32(bmp, 42), 0u); // vertical resolution
    for (std::size_t i = 0; i < 256; ++i) {
        frames::Rgb const colour = frames::palette[i];
        // The palette follows the 14-byte file header and the 40-byte information header, four
        // bytes an entry: entry 255 starts at 1074, so the pixels start at 1078.
        std::size_t const at = 54 + 4 * i;
        EXPECT_EQ((std::array { bmp[at], bmp[at + 1], bmp[at + 2], bmp[at + 3] }),
            (std::array<std::uint8_t, 4> { colour.blue, colour.green, colour.red, 0 }))
            << "palette entry " << i;
    }
    auto const decoded = frames_test::ReadRle8Strict(
        std::span(bmp).subspan(1078), canvas.width(), canvas.height());
    // Fatal, because only a faultless decode promises `height` rows of exactly `width` pixels,
    // which the comparison below relies on.
    ASSERT_EQ(decoded.fault, "");
    for (int y = 0; y < canvas.height(); ++y) {
        auto const expected = canvas.Row(y);
        // Decoded rows are in file order, so the index is flipped: with 5 rows, canvas row 0 is
        // compared with decoded row 4.
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(),
            decoded.rows[static_cast<std::size_t>(canvas.height() - 1 - y)].begin()))
            << "row " << y;
    }
}

// Qt's own BMP reader must see exactly the pixels we drew, in the palette we wrote.
void ExpectQtReadsBack(std::vector<std::uint8_t> const& bmp, Canvas const& canvas)
{
    QImage const image = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    ASSERT_FALSE(image.isNull());
    // Only in this format is a scan line one palette index per pixel, directly comparable with the
    // canvas.
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.size(), QSize(canvas.width(), canvas.height()));
    for (int y = 0; y < canvas.height(); ++y) {
        auto const expected = canvas.Row(y);
        // No flip here: Qt hands rows out top first. The length comes from the canvas row, since
        // Qt pads scan lines to four bytes: 7 pixels take 8.
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), image.constScanLine(y)))
            << "row " << y;
    }
    QList<QRgb> const table = image.colorTable();
    ASSERT_EQ(table.size(), 256);
    for (int i = 0; i < 256; ++i) {
        frames::Rgb const colour = frames::palette[static_cast<std::size_t>(i)];
        EXPECT_EQ(table[i], qRgb(colour.red, colour.green, colour.blue)) << i;
    }
}

template <typename Pixel>
Canvas Painted(int width, int height, Pixel pixel)
{
    // Pixels are asked for row by row, left to right, so a callback that draws random numbers gets
    // them in a fixed order.
    Canvas canvas(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.Set(x, y, pixel(x, y));
    return canvas;
}

TEST(EncodeBmp, RoundTripsThroughOurReaderAndQts)
{
    // A fixed seed repeats the same pictures on every run. Both random cases draw from this one
    // generator in list order, so moving or resizing the first changes the second.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> few(0, 3);
    struct Case {
        char const* name = nullptr;
        Canvas canvas;
    };
    Case const cases[] = {
        { "one colour", Canvas(sizes::picture_width, sizes::picture_height, 255) },
        { "colour zero, which is also the escape byte",
            Canvas(sizes::picture_width, sizes::picture_height, 0) },
        { "no two neighbours equal",
            Painted(sizes::picture_width, sizes::picture_height,
                [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 3); }) },
        { "random",
            Painted(sizes::picture_width, sizes::picture_height,
                [&](int, int) { return static_cast<std::uint8_t>(byte(random)); }) },
        { "short runs of few colours",
            Painted(sizes::picture_width, 30,
                [&](int, int) { return static_cast<std::uint8_t>(few(random)); }) },
        { "runs longer than 255",
            Painted(sizes::picture_width, 20,
                [](int x, int y) { return static_cast<std::uint8_t>(x / 300 + y); }) },
        { "pairs and triples",
            Painted(sizes::picture_width, 10,
                [](int x, int) { return static_cast<std::uint8_t>(x / 2 % 2 + x / 3 % 3); }) },
        { "odd absolute lengths",
            Painted(7, 5, [](int x, int y) { return static_cast<std::uint8_t>(x * 7 + y); }) },
        { "one pixel", Canvas(1, 1, 42) },
        { "two pixels", Painted(2, 1, [](int x, int) { return static_cast<std::uint8_t>(x); }) },
    };
    for (Case const& c : cases) {
        // Names the case in failures reported from inside the helpers. A fatal failure there
        // leaves only that helper, so the remaining checks and cases still run.
        SCOPED_TRACE(c.name);
        auto const bmp = frames::EncodeBmp(c.canvas);
        ExpectWellFormed(bmp, c.canvas);
        ExpectQtReadsBack(bmp, c.canvas);
    }
}

} // namespace
