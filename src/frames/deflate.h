// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace frames {

// `data` as a zlib stream (RFC 1950): one final deflate block with the fixed Huffman codes,
// matches found in a 32 KiB window, and the Adler-32 of the data. The frames are flat colours,
// where repeated stretches, not rare symbols, make the saving: fixed codes give nearly all of it
// with none of the code tables.
std::vector<std::uint8_t> ZlibCompress(std::span<std::uint8_t const> data);

std::uint32_t Adler32(std::span<std::uint8_t const> data);

// A zlib stream, and the PNG that carries one, write their numbers most significant byte first.
void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);

} // namespace frames
