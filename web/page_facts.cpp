// SPDX-License-Identifier: MIT
#include "page_facts.h"

#include "colours.h"
#include "sizes.h"
#include "title.h"

#include <array>
#include <cstdio>

namespace {

// Escapes only quotes and backslashes, so a"b becomes "a\"b"; other bytes are copied unchanged,
// and the text must therefore hold no control characters.
std::string JsonString(std::string const& text)
{
    std::string quoted = "\"";
    for (char const c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string PageFacts()
{
    std::array<char, 8> colour {};
    // Six padded digits keep leading zeros, so 0x0000ff gives #0000ff; with the # and the
    // terminator that fills the 8 bytes exactly.
    std::snprintf(
        colour.data(), colour.size(), "#%06x", static_cast<unsigned>(picture_frame_colour));
    return "{\"title\":" + JsonString(WindowTitle())
        + ",\"pictureWidth\":" + std::to_string(sizes::picture_width)
        + ",\"pictureHeight\":" + std::to_string(sizes::picture_height) + ",\"pictureFrame\":"
        + std::to_string(sizes::picture_frame) + ",\"frameColour\":" + JsonString(colour.data())
        + ",\"titleMargin\":" + std::to_string(sizes::title_margin)
        + ",\"titlePadding\":" + std::to_string(sizes::title_padding) + "}";
}
