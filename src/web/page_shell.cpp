// SPDX-License-Identifier: MIT
// Makes the page's HTML shell at build time: the page's facts (PageFacts), its title, its sizes
// and colours, the first frame and the page's own script are written into it. The first frame is
// drawn as the desktop program draws Image1 and written as a PNG of a few kilobytes, which
// Chromium decodes in half the time of the bitmap. So the page shows its title and its first
// frame, fitted to the screen, as soon as the browser has read it, before the program is
// compiled and started; the program then takes the picture over with the same pixels.
//
//     page_shell TEMPLATE.html PAGE_SCRIPT.js OUTPUT.html

#include "base/sizes.h"
#include "frames/engine_drawing.h"
#include "frames/png_writer.h"
#include "web/page_facts.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Base64(std::vector<std::uint8_t> const& bytes)
{
    static constexpr char digits[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t const left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += left > 1 ? digits[(group >> 6) & 63] : '=';
        text += left > 2 ? digits[group & 63] : '=';
    }
    return text;
}

bool Read(char const* file, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "page_shell: cannot read %s\n", file);
        return false;
    }
    return true;
}

// Replaces every place marked `mark`; a template without one is a mistake in the build.
bool Fill(std::string& page, std::string const& mark, std::string const& text)
{
    std::size_t at = page.find(mark);
    if (at == std::string::npos) {
        std::fprintf(stderr, "page_shell: the template holds no %s\n", mark.c_str());
        return false;
    }
    for (; at != std::string::npos; at = page.find(mark, at + text.size()))
        page.replace(at, mark.size(), text);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: page_shell TEMPLATE.html PAGE_SCRIPT.js OUTPUT.html\n");
        return 2;
    }
    std::string page;
    std::string page_script;
    if (!Read(argv[1], page) || !Read(argv[2], page_script))
        return 1;
    std::string const first_frame
        = "data:image/png;base64," + Base64(frames::EncodePng(frames::DrawEngine(0)));
    if (!Fill(page, "@PAGE_FACTS@", PageFacts())
        || !Fill(page, "@PICTURE_WIDTH@", std::to_string(sizes::picture_width))
        || !Fill(page, "@PICTURE_HEIGHT@", std::to_string(sizes::picture_height))
        || !Fill(page, "@FIRST_FRAME@", first_frame) || !Fill(page, "@TITLE@", TitleMarkup())
        || !Fill(page, "@TITLE_PADDING@", std::to_string(sizes::title_padding))
        || !Fill(page, "@TITLE_MARGIN@", std::to_string(sizes::title_margin))
        || !Fill(page, "@PICTURE_BORDER@", std::to_string(sizes::picture_border))
        || !Fill(page, "@BORDER_COLOUR@", BorderColour())
        || !Fill(page, "@RATIO_RULES@", RatioRules()) || !Fill(page, "@PAGE_SCRIPT@", page_script))
        return 1;
    std::ofstream out(argv[3], std::ios::binary);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "page_shell: cannot write %s\n", argv[3]);
        return 1;
    }
}
