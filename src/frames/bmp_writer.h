// SPDX-License-Identifier: MIT
#pragma once

#include "frames/canvas.h"

#include <cstdint>
#include <span>
#include <vector>

namespace frames {

// The layout of the bitmaps the program carries: a 14-byte file header, a 40-byte information
// header, the 256-entry palette, then the pixels.
inline constexpr std::size_t file_header_size = 14;
inline constexpr std::size_t info_header_size = 40;
inline constexpr std::size_t palette_offset = file_header_size + info_header_size;
inline constexpr std::size_t pixel_data_offset = palette_offset + std::size_t { 256 } * 4;
static_assert(palette_offset == 54 && pixel_data_offset == 1078);

// Codes one row of 8-bit pixels in RLE8: runs of one colour as (count, colour), stretches of
// differing colours in absolute mode, closed by an end-of-line code.
void AppendRle8Row(std::span<std::uint8_t const> row, std::vector<std::uint8_t>& out);

// A complete Windows bitmap of the canvas in the 256-colour palette, RLE8-compressed.
std::vector<std::uint8_t> EncodeBmp(Canvas const& canvas);

} // namespace frames
