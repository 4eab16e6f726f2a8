// SPDX-License-Identifier: MIT
#include "frames/png_writer.h"

#include "frames/palette.h"

#include <array>
#include <span>
#include <stdexcept>
#include <string_view>
#include <zlib.h>

namespace frames {

namespace {

    // A PNG writes its numbers most significant byte first.
    void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        out.insert(out.end(),
            { static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value) });
    }

    // A chunk: its length, its type, its data, and the CRC of type and data.
    void Chunk(
        std::vector<std::uint8_t>& out, std::string_view type, std::span<std::uint8_t const> data)
    {
        AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
        std::size_t const typed = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        auto const typed_data = std::span(out).subspan(typed);
        AppendBigEndian32(out,
            static_cast<std::uint32_t>(
                crc32(0, typed_data.data(), static_cast<uInt>(typed_data.size()))));
    }

    // The rows as a zlib stream, at zlib's strongest level: the frames are flat colours, whose long
    // runs make nearly all of the saving.
    std::vector<std::uint8_t> Compress(std::vector<std::uint8_t> const& rows)
    {
        uLongf size = compressBound(static_cast<uLong>(rows.size()));
        std::vector<std::uint8_t> stream(size);
        if (compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()),
                Z_BEST_COMPRESSION)
            != Z_OK)
            throw std::runtime_error("zlib could not compress a frame");
        stream.resize(size);
        return stream;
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
    Chunk(png, "IDAT", Compress(rows));
    Chunk(png, "IEND", {});
    return png;
}

} // namespace frames
