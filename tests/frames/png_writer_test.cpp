// SPDX-License-Identifier: MIT
#include "frames/deflate.h"
#include "frames/engine_drawing.h"
#include "frames/palette.h"
#include "frames/png_writer.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>

namespace {

using frames::Canvas;

// Read back by zlib, through Qt, which wants the length in front.
std::vector<std::uint8_t> Inflate(std::vector<std::uint8_t> const& stream, std::size_t length)
{
    QByteArray framed;
    for (int shift = 24; shift >= 0; shift -= 8)
        framed.append(static_cast<char>(length >> shift));
    framed.append(
        reinterpret_cast<char const*>(stream.data()), static_cast<qsizetype>(stream.size()));
    QByteArray const plain = qUncompress(framed);
    return { plain.begin(), plain.end() };
}

struct Input {
    char const* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Repeated(std::vector<std::uint8_t> const& piece, std::size_t times)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < times; ++i)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

std::vector<std::uint8_t> Noise(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<std::uint8_t> EveryByteValue()
{
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t { 0 });
    return bytes;
}

// A stretch of noise met again `distance` bytes later, past a stretch of other noise: at 32768
// the stretch may be copied, one byte further it is out of the window.
std::vector<std::uint8_t> EchoAt(std::size_t distance)
{
    std::vector<std::uint8_t> bytes = Noise(distance, 7);
    auto const first = Noise(300, 8);
    std::copy(first.begin(), first.end(), bytes.begin());
    bytes.insert(bytes.end(), first.begin(), first.end());
    return bytes;
}

TEST(Deflate, ZlibReadsBackWhatWasCompressed)
{
    std::vector<Input> const inputs {
        { "nothing", {} },
        { "one byte", { 200 } },
        { "a run of 258, the longest match", std::vector<std::uint8_t>(259, 9) },
        { "a run of 259", std::vector<std::uint8_t>(260, 9) },
        { "a run of 100000", std::vector<std::uint8_t>(100000, 0) },
        { "a pattern of four", Repeated({ 1, 2, 3, 4 }, 5000) },
        { "every byte value, twice", Repeated(EveryByteValue(), 2) },
        { "noise, nothing to match", Noise(70000, 4) },
        { "an echo at the window's edge", EchoAt(32768) },
        { "an echo beyond the window", EchoAt(32769) },
    };
    for (auto const& input : inputs) {
        auto const stream = frames::ZlibCompress(input.bytes);
        EXPECT_EQ(Inflate(stream, input.bytes.size()), input.bytes) << input.name;
    }
}

TEST(Deflate, Adler32OfAKnownText)
{
    std::string const text = "Wikipedia";
    EXPECT_EQ(frames::Adler32({ reinterpret_cast<std::uint8_t const*>(text.data()), text.size() }),
        0x11e60398u);
}

void ExpectSamePixels(QImage const& image, Canvas const& canvas)
{
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), canvas.width());
    ASSERT_EQ(image.height(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            frames::Rgb const colour = frames::palette[canvas.At(x, y)];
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
