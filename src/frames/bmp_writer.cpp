// SPDX-License-Identifier: MIT
#include "frames/bmp_writer.h"

#include "frames/palette.h"

#include <algorithm>

namespace frames {

namespace {

    constexpr std::uint32_t bi_rle8 = 1;
    constexpr std::uint8_t escape = 0;
    constexpr std::uint8_t end_of_line = 0;
    constexpr std::uint8_t end_of_bitmap = 1;
    // Absolute mode needs at least three pixels: counts 1 and 2 after the escape are other codes.
    constexpr std::size_t shortest_absolute = 3;
    constexpr std::size_t longest_count = 255;

    void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
    {
        out[at] = static_cast<std::uint8_t>(value);
        out[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }

    std::size_t RunLength(std::span<std::uint8_t const> row, std::size_t from)
    {
        std::size_t length = 1;
        while (
            from + length < row.size() && length < longest_count && row[from + length] == row[from])
            ++length;
        return length;
    }

} // namespace

void AppendRle8Row(std::span<std::uint8_t const> row, std::vector<std::uint8_t>& out)
{
    std::size_t x = 0;
    while (x < row.size()) {
        std::size_t const run = RunLength(row, x);
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // Gather single pixels until a run of two begins.
        std::size_t end = x + 1;
        while (end < row.size() && end - x < longest_count && RunLength(row, end) < 2)
            ++end;
        std::size_t const count = end - x;
        if (count < shortest_absolute) {
            for (; x < end; ++x) {
                out.push_back(1);
                out.push_back(row[x]);
            }
            continue;
        }
        out.push_back(escape);
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(x),
            row.begin() + static_cast<std::ptrdiff_t>(end));
        // An absolute stretch keeps the codes aligned on 16-bit words.
        if (count % 2 != 0)
            out.push_back(0);
        x = end;
    }
    out.push_back(escape);
    out.push_back(end_of_line);
}

std::vector<std::uint8_t> EncodeBmp(Canvas const& canvas)
{
    std::vector<std::uint8_t> out(pixel_data_offset, 0);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Palette entries are stored blue, green, red, reserved.
        out[palette_offset + 4 * i] = palette[i].blue;
        out[palette_offset + 4 * i + 1] = palette[i].green;
        out[palette_offset + 4 * i + 2] = palette[i].red;
    }
    // RLE-compressed bitmaps cannot be stored top-down: the rows go bottom row first.
    for (int y = canvas.height() - 1; y >= 0; --y)
        AppendRle8Row(canvas.Row(y), out);
    out.push_back(escape);
    out.push_back(end_of_bitmap);

    auto const file_size = static_cast<std::uint32_t>(out.size());
    auto const data_size = static_cast<std::uint32_t>(out.size() - pixel_data_offset);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, file_size); // bfSize
    Put32(out, 6, 0); // bfReserved1, bfReserved2
    Put32(out, 10, pixel_data_offset); // bfOffBits
    Put32(out, 14, info_header_size); // biSize
    Put32(out, 18, static_cast<std::uint32_t>(canvas.width())); // biWidth
    Put32(out, 22, static_cast<std::uint32_t>(canvas.height())); // biHeight, positive: bottom-up
    Put16(out, 26, 1); // biPlanes
    Put16(out, 28, 8); // biBitCount
    Put32(out, 30, bi_rle8); // biCompression
    Put32(out, 34, data_size); // biSizeImage
    Put32(out, 38, 0); // biXPelsPerMeter
    Put32(out, 42, 0); // biYPelsPerMeter
    Put32(out, 46, 256); // biClrUsed
    Put32(out, 50, 0); // biClrImportant: all
    return out;
}

} // namespace frames
