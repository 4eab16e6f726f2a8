// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "frames/bmp_writer.h"
#include "frames/embedded_frames.h"
#include "frames/engine_drawing.h"
#include "frames/palette.h"
#include "tests/frames/rle8_reader.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <set>

namespace {

namespace colour = frames::colour;
using sizes::picture_height;
using sizes::picture_width;

// Where the moving parts must stand at a slot, from the engine's own figures, not from the
// drawing code: the crank axis at 473.5, 159, the crank radius 45.5 (a stroke of 91), the crank
// turning 20° a slot counter-clockwise from 3 o'clock.
struct Expected {
    static constexpr double axis_x = 473.5, axis_y = 159, crank_radius = 45.5;

    explicit Expected(int slot)
        : angle(slot * 20 * std::numbers::pi / 180)
        , displacement(crank_radius * std::cos(angle))
        , pin_x(axis_x + displacement)
        , pin_y(axis_y - crank_radius * std::sin(angle))
    {
    }

    double angle;
    double displacement; // of the sliding assembly from its middle position
    double pin_x, pin_y;
};

QImage Frame(int slot)
{
    auto const bmp = EmbeddedFrame(slot + 1);
    return QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
}

std::uint8_t At(QImage const& image, int x, int y)
{
    return image.constScanLine(y)[x];
}

// The centre of the pixels of one colour inside a box.
QPointF Centroid(QImage const& image, QRect box, std::uint8_t colour)
{
    double sx = 0, sy = 0, count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (At(image, x, y) == colour) {
                sx += x;
                sy += y;
                ++count;
            }
    return count > 0 ? QPointF(sx / count, sy / count) : QPointF(-1, -1);
}

TEST(EngineFrames, AreWellFormedBitmapsOfTheFixedPalette)
{
    for (int slot = 0; slot < 18; ++slot) {
        SCOPED_TRACE(slot);
        auto const bmp = EmbeddedFrame(slot + 1);
        ASSERT_GT(bmp.size(), 1078u);
        auto const u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16)
                | static_cast<std::uint32_t>(bmp[at + 3]) << 24;
        };
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(u32(2), bmp.size()); // file size
        EXPECT_EQ(u32(10), 1078u); // pixel data offset
        EXPECT_EQ(u32(14), 40u); // information header
        EXPECT_EQ(u32(18), unsigned(picture_width));
        EXPECT_EQ(u32(22), 300u); // positive height: bottom-up rows
        EXPECT_EQ(bmp[26] | bmp[27] << 8, 1); // planes
        EXPECT_EQ(bmp[28] | bmp[29] << 8, 8); // bits per pixel
        EXPECT_EQ(u32(30), 1u); // RLE8
        EXPECT_EQ(u32(34), bmp.size() - 1078); // image size
        EXPECT_EQ(u32(38), 0u); // resolution
        EXPECT_EQ(u32(42), 0u);
        auto const decoded
            = frames_test::ReadRle8Strict(bmp.subspan(1078), picture_width, picture_height);
        EXPECT_EQ(decoded.fault, "");

        QImage const image = Frame(slot);
        ASSERT_EQ(image.size(), QSize(picture_width, picture_height));
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        QList<QRgb> const table = image.colorTable();
        ASSERT_EQ(table.size(), 256);
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b)
                    ASSERT_EQ(table[32 * r + 4 * g + b],
                        qRgb(std::lround(255.0 * r / 7), std::lround(255.0 * g / 7),
                            std::lround(255.0 * b / 3)));
    }
}

TEST(EngineFrames, UseOnlyTheirNamedColoursOnWhite)
{
    std::set<int> const named { colour::white, colour::bright_green, colour::dark_green,
        colour::red, colour::blue, colour::cyan, colour::orange, 76, 80, 108, 112, 249, 250 };
    for (int slot = 0; slot < 18; ++slot) {
        QImage const image = Frame(slot);
        std::map<int, int> counts;
        for (int y = 0; y < picture_height; ++y)
            for (int x = 0; x < picture_width; ++x)
                ++counts[At(image, x, y)];
        for (auto [index, count] : counts)
            EXPECT_TRUE(named.contains(index)) << "slot " << slot << " uses " << index;
        EXPECT_GT(counts[colour::white], picture_width * picture_height / 2) << slot;
        for (auto [x, y] : { std::pair { 0, 0 }, { 948, 0 }, { 0, 299 }, { 948, 299 } })
            EXPECT_EQ(At(image, x, y), colour::white);
    }
}

TEST(EngineFrames, FixedPartsAreTheSameInEveryFrame)
{
    QImage const first = Frame(0);
    QRect const fixed[] = {
        { 3, 12, 303, 72 }, // left channels and cylinder top wall
        { 642, 12, 304, 72 },
        { 3, 234, 303, 41 }, // bottom walls and port boxes
        { 642, 234, 304, 41 },
        { 3, 76, 9, 166 }, // end walls
        { 937, 76, 9, 166 },
        { 231, 85, 83, 149 }, // blocks
        { 635, 85, 83, 149 },
    };
    for (int slot = 1; slot < 18; ++slot) {
        QImage const image = Frame(slot);
        for (QRect const& area : fixed)
            EXPECT_EQ(image.copy(area), first.copy(area))
                << "slot " << slot << " at " << area.x() << "," << area.y();
    }
    // Where the description puts them.
    EXPECT_EQ(At(first, 3, 150), colour::bright_green);
    EXPECT_EQ(At(first, 945, 150), colour::bright_green);
    EXPECT_EQ(At(first, 104, 12), colour::red);
    EXPECT_EQ(At(first, 843, 12), colour::red);
    EXPECT_EQ(At(first, 168, 12), colour::blue);
    EXPECT_EQ(At(first, 759, 12), colour::blue);
    EXPECT_EQ(At(first, 102, 274), colour::cyan);
    EXPECT_EQ(At(first, 846, 274), colour::cyan);
    EXPECT_EQ(At(first, 270, 100), colour::dark_green);
    EXPECT_EQ(At(first, 680, 100), colour::dark_green);
}

TEST(EngineFrames, MovingPartsFollowTheCrank)
{
    for (int slot = 0; slot < 18; ++slot) {
        SCOPED_TRACE(slot);
        QImage const image = Frame(slot);
        Expected const at(slot);

        // The ring around the pin: its pixels centre on the pin.
        QPointF const ring = Centroid(image, { 320, 23, 310, 273 }, colour::bright_green);
        EXPECT_NEAR(ring.x(), at.pin_x, 1.0);
        EXPECT_NEAR(ring.y(), at.pin_y, 1.0);
        double const angle = std::atan2(Expected::axis_y - ring.y(), ring.x() - Expected::axis_x);
        double const expected = slot * 20 * std::numbers::pi / 180;
        EXPECT_NEAR(std::remainder(angle - expected, 2 * std::numbers::pi), 0.0, 0.03);

        // The yoke, above its slot: 198 to 200 pixels of orange around the pin's x.
        int left = picture_width, right = -1;
        for (int x = 0; x < picture_width; ++x)
            if (At(image, x, 30) == colour::orange) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        EXPECT_GE(right - left + 1, 198);
        EXPECT_LE(right - left + 1, 200);
        EXPECT_NEAR((left + right) / 2.0, at.pin_x, 1.0);
        EXPECT_EQ(At(image, left, 23), colour::orange);
        EXPECT_EQ(At(image, left, 295), colour::orange);
        EXPECT_EQ(At(image, left, 22), colour::white);
        EXPECT_EQ(At(image, left, 296), colour::white);

        // The left piston's crown: its outer edge moves with the assembly.
        int crown = 0;
        while (At(image, crown, 120) != colour::red)
            ++crown;
        EXPECT_NEAR(crown, 72 + at.displacement, 1.0);
        EXPECT_GT(crown, 11); // inside the end wall
        // The right piston stays clear of its end wall too.
        int right_crown = 936;
        while (At(image, right_crown, 120) != colour::red)
            --right_crown;
        EXPECT_NEAR(right_crown, 947 - 72 + at.displacement, 1.0);

        // The bearing strips on the pistons' lower edge.
        QPointF const strip = Centroid(image, { 0, 224, picture_width, 10 }, 249);
        EXPECT_NEAR(strip.x(), 473.5 + at.displacement, 1.0);
    }
}

// The stroke and the yoke's travel, end to end: 91 pixels, the crank's diameter, to within the
// pixel each end may round by.
TEST(EngineFrames, StrokeIsTheCranksDiameter)
{
    auto const crown = [](int slot) {
        QImage const image = Frame(slot);
        int x = 0;
        while (At(image, x, 120) != colour::red)
            ++x;
        return x;
    };
    auto const yoke_middle = [](int slot) {
        QImage const image = Frame(slot);
        int left = picture_width, right = -1;
        for (int x = 0; x < picture_width; ++x)
            if (At(image, x, 30) == colour::orange) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        return (left + right) / 2.0;
    };
    // Furthest right in slot 0, furthest left in slot 9.
    EXPECT_NEAR(crown(0) - crown(9), 91, 1.0);
    EXPECT_NEAR(yoke_middle(0) - yoke_middle(9), 91, 1.0);
    for (int slot = 0; slot < 18; ++slot) {
        EXPECT_LE(crown(slot), crown(0)) << slot;
        EXPECT_GE(crown(slot), crown(9)) << slot;
    }
}

// The single cyan pixel marks the yoke's centre at the height of the crank axis:
// x = ⌈473.5 + 45.5·cos θ⌉, y = 159. It lies 44.8 to 45.5 pixels from the pin in the frames of
// slots 4, 5, 13 and 14, and there the ring (inner radius 44) covers it.
TEST(EngineFrames, YokeCentreMarkIsWhereTheYokeIs)
{
    for (int slot = 0; slot < 18; ++slot) {
        SCOPED_TRACE(slot);
        QImage const image = Frame(slot);
        int const x = static_cast<int>(std::ceil(Expected(slot).pin_x));
        bool const under_ring = slot == 4 || slot == 5 || slot == 13 || slot == 14;
        EXPECT_EQ(At(image, x, 159), under_ring ? colour::bright_green : colour::cyan);
        // One pixel, nowhere else.
        int cyan_in_the_middle = 0;
        for (int y = 0; y < picture_height; ++y)
            for (int column = 300; column < 640; ++column)
                cyan_in_the_middle += At(image, column, y) == colour::cyan;
        EXPECT_EQ(cyan_in_the_middle, under_ring ? 0 : 1);
    }
}

} // namespace
