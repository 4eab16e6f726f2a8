// SPDX-License-Identifier: MIT
#include "web/page_input.h"

#include <cstddef>

// Takes the numbers from offsetof and the enum itself, so a changed PageInput layout reaches the
// script without a second edit here.
std::string PageInputLayout()
{
    // The name is not escaped, so it must hold no quote or backslash.
    auto const field = [](char const* name, std::size_t value) {
        return std::string("\"") + name + "\":" + std::to_string(value);
    };
    // The kinds come out as 1 to 4; none, which is 0, is left out.
    return "{" + field("kind", offsetof(PageInput, kind)) + ","
        + field("code", offsetof(PageInput, code)) + "," + field("x", offsetof(PageInput, x)) + ","
        + field("y", offsetof(PageInput, y)) + ",\"kinds\":{" + field("key", PageInput::key) + ","
        + field("move", PageInput::move) + "," + field("click", PageInput::click) + ","
        + field("doubleClick", PageInput::double_click) + "}}";
}
