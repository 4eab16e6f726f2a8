// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace frames {

struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(Rgb const&) const = default;
};

// The frames' fixed 256-colour palette, the 3-3-2 colour cube: three bits of red, three of green
// and two of blue make the index, each spread evenly over 0..255.
constexpr std::uint8_t PaletteIndex(int r, int g, int b)
{
    return static_cast<std::uint8_t>(32 * r + 4 * g + b);
}

constexpr std::uint8_t Spread(int level, int top)
{
    // round(255 · level / top), in integers.
    return static_cast<std::uint8_t>((510 * level + top) / (2 * top));
}

constexpr std::array<Rgb, 256> MakePalette()
{
    std::array<Rgb, 256> palette {};
    for (int index = 0; index < 256; ++index)
        palette[static_cast<std::size_t>(index)]
            = { Spread(index >> 5, 7), Spread((index >> 2) & 7, 7), Spread(index & 3, 3) };
    return palette;
}

inline constexpr std::array<Rgb, 256> palette = MakePalette();

// The colours the engine is drawn in.
namespace colour {
    inline constexpr std::uint8_t white = PaletteIndex(7, 7, 3);
    inline constexpr std::uint8_t bright_green = PaletteIndex(0, 7, 0);
    inline constexpr std::uint8_t dark_green = PaletteIndex(0, 4, 0);
    inline constexpr std::uint8_t red = PaletteIndex(7, 0, 0);
    inline constexpr std::uint8_t blue = PaletteIndex(0, 0, 3);
    inline constexpr std::uint8_t cyan = PaletteIndex(0, 7, 3);
    inline constexpr std::uint8_t orange = PaletteIndex(7, 4, 1);
    // The dithered rim of the dark green blocks.
    inline constexpr std::array<std::uint8_t, 4> olive = { PaletteIndex(2, 3, 0),
        PaletteIndex(2, 4, 0), PaletteIndex(3, 3, 0), PaletteIndex(3, 4, 0) };
    // The bearing strip on the pistons' lower edge, in alternating pixels.
    inline constexpr std::array<std::uint8_t, 2> pale_yellow
        = { PaletteIndex(7, 6, 1), PaletteIndex(7, 6, 2) };
} // namespace colour

static_assert(colour::white == 255 && colour::bright_green == 28 && colour::dark_green == 16);
static_assert(
    colour::red == 224 && colour::blue == 3 && colour::cyan == 31 && colour::orange == 241);
static_assert(colour::olive == std::array<std::uint8_t, 4> { 76, 80, 108, 112 });
static_assert(colour::pale_yellow == std::array<std::uint8_t, 2> { 249, 250 });
static_assert(palette[colour::orange] == Rgb { 255, 146, 85 });
static_assert(palette[colour::dark_green] == Rgb { 0, 146, 0 });

} // namespace frames
