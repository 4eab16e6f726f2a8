// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

extern "C" {

// One input event of the picture, as the page queued it. The page's script writes its fields
// where the program tells it they lie (PageInputLayout), under the kinds' names.
struct PageInput {
    enum Kind : std::int32_t { none, key, move, click, double_click };
    Kind kind;
    // The character typed, one UTF-16 unit, for a key.
    std::int32_t code;
    // The pointer's place for a move, in the picture's pixels from its top-left corner; negative
    // or past the picture in a drag that began on it.
    double x;
    double y;
};
}

// PageInput's fields and kinds as the script reads them: a JSON object of byte offsets and of the
// kinds' numbers by name.
std::string PageInputLayout();
