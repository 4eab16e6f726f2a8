// SPDX-License-Identifier: MIT
#include "frames/png_writer.h"

#include "frames/deflate.h"
#include "frames/palette.h"

#include <array>
#include <string_view>

namespace frames {

namespace {

    constexpr std::array<std::uint32_t, 256> MakeCrcTable()
    {
        std::array<std::uint32_t, 256> table {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }

    std::uint32_t Crc32(std::span<std::uint8_t const> bytes)
    {
        static constexpr std::array<std::uint32_t, 256> table = MakeCrcTable();
        std::uint32_t crc = 0xffffffffu;
        for (std::uint8_t const byte : bytes)
            crc = table[(crc ^ byte) & 0xffu] ^ (crc >> 8);
        return crc ^ 0xffffffffu;
    }

    // A chunk: its length, its type, its data, and the CRC of type and data.
    void Chunk(
        std::vector<std::uint8_t>& out, std::string_view type, std::span<std::uint8_t const> data)
    {
        AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
        std::size_t const typed = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        AppendBigEndian32(out, Crc32(std::span(out).subspan(typed)));
    }

} // namespace

std::vector<std::uint8_t> EncodePng(Canvas const& canvas)
{
    std::array<bool, 256> used {};
    for (int y = 0; y < canvas.height(); ++y)
        for (std::uint8_t const colour : canvas.Row(y))
            used[colour] = true;
    std::array<std::uint8_t, 256> entry {};
    std::vector<std::uint8_t> colours;
    for (std::size_t index = 0; index < used.size(); ++index) {
        if (!used[index])
            continue;
        entry[index] = static_cast<std::uint8_t>(colours.size() / 3);
        Rgb const rgb = palette[index];
        colours.insert(colours.end(), { rgb.red, rgb.green, rgb.blue });
    }

    std::vector<std::uint8_t> header;
    AppendBigEndian32(header, static_cast<std::uint32_t>(canvas.width()));
    AppendBigEndian32(header, static_cast<std::uint32_t>(canvas.height()));
    // 8 bits a pixel, indexed colour, deflate, adaptive filtering, no interlace.
    header.insert(header.end(), { 8, 3, 0, 0, 0 });

    std::vector<std::uint8_t> rows;
    rows.reserve(
        (static_cast<std::size_t>(canvas.width()) + 1) * static_cast<std::size_t>(canvas.height()));
    for (int y = 0; y < canvas.height(); ++y) {
        rows.push_back(0); // no filter
        for (std::uint8_t const colour : canvas.Row(y))
            rows.push_back(entry[colour]);
    }

    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Chunk(png, "IHDR", header);
    Chunk(png, "PLTE", colours);
    Chunk(png, "IDAT", ZlibCompress(rows));
    Chunk(png, "IEND", {});
    return png;
}

} // namespace frames
