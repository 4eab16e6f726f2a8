// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace frames_test {

// A strict reader of the RLE8 pixel data we write: every row must be coded to exactly `width`
// pixels and closed by an end-of-line code, and an end-of-bitmap code must follow the last row
// with nothing after it. Delta codes are refused: we never write them. Returns the rows in file
// order (bottom row first), or the first fault found.
struct Rle8Result {
    std::vector<std::vector<std::uint8_t>> rows;
    std::string fault;
};

inline Rle8Result ReadRle8Strict(std::span<std::uint8_t const> data, int width, int height)
{
    Rle8Result result;
    std::vector<std::uint8_t> row;
    std::size_t at = 0;
    auto fail = [&](std::string const& fault) {
        result.fault = fault + " at byte " + std::to_string(at) + ", row "
            + std::to_string(result.rows.size());
        return result;
    };
    while (at + 1 < data.size()) {
        std::uint8_t const count = data[at];
        std::uint8_t const code = data[at + 1];
        at += 2;
        if (count > 0) {
            row.insert(row.end(), count, code);
        } else if (code == 0) {
            if (static_cast<int>(row.size()) != width)
                return fail("row of " + std::to_string(row.size()) + " pixels");
            result.rows.push_back(std::move(row));
            row.clear();
        } else if (code == 1) {
            if (!row.empty() || static_cast<int>(result.rows.size()) != height)
                return fail("end of bitmap early");
            if (at != data.size())
                return fail("bytes after end of bitmap");
            return result;
        } else if (code == 2) {
            return fail("delta code");
        } else {
            if (at + code > data.size())
                return fail("absolute run past the end");
            row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                data.begin() + static_cast<std::ptrdiff_t>(at + code));
            at += code + code % 2u;
        }
        if (static_cast<int>(row.size()) > width)
            return fail("row longer than the width");
    }
    return fail("no end of bitmap");
}

} // namespace frames_test
