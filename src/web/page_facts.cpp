// SPDX-License-Identifier: MIT
#include "web/page_facts.h"

#include "base/colours.h"
#include "base/sizes.h"
#include "base/title.h"

#include <array>
#include <cstdio>

namespace {

// Where the next run of at least three spaces starts, from `from` on: shorter runs belong to
// their text ("Use:  SpaceBar").
std::size_t RunOfSpaces(std::string const& title, std::size_t from)
{
    return title.find("   ", from);
}

std::string HtmlText(std::string const& text)
{
    std::string escaped;
    for (char const c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else
            escaped += c;
    }
    return escaped;
}

std::string Span(char const* kind, std::string const& text)
{
    return std::string("<span class=\"") + kind + "\">" + HtmlText(text) + "</span>";
}

} // namespace

std::string BorderColour()
{
    std::array<char, 8> colour {};
    std::snprintf(
        colour.data(), colour.size(), "#%06x", static_cast<unsigned>(picture_border_colour));
    return colour.data();
}

std::string PageFacts()
{
    return "{\"pictureWidth\":" + std::to_string(sizes::picture_width)
        + ",\"pictureHeight\":" + std::to_string(sizes::picture_height)
        + ",\"pictureFrame\":" + std::to_string(sizes::picture_border)
        + ",\"titleMargin\":" + std::to_string(sizes::title_margin) + "}";
}

std::string TitleMarkup()
{
    std::string const title = WindowTitle();
    std::string markup;
    std::size_t from = 0;
    while (from < title.size()) {
        std::size_t const run = RunOfSpaces(title, from);
        std::size_t const end = run == std::string::npos ? title.size() : run;
        if (end > from)
            markup += Span("text", title.substr(from, end - from));
        if (run == std::string::npos)
            break;
        std::size_t const after = title.find_first_not_of(' ', run);
        std::size_t const run_end = after == std::string::npos ? title.size() : after;
        markup += Span("run", title.substr(run, run_end - run));
        from = run_end;
    }
    return markup;
}
