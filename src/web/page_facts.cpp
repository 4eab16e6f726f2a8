// SPDX-License-Identifier: MIT
#include "web/page_facts.h"

#include "base/colours.h"
#include "base/sizes.h"
#include "base/title.h"

#include <array>
#include <cmath>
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

// The common ratios of phones, tablets and laptops, and of a desktop's zoom.
constexpr std::array<double, 12> common_ratios { 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.625, 2.75, 3,
    3.5, 4 };

// The smallest step, in whole CSS pixels, that is also whole in device pixels (at a ratio of 1.5,
// 2 CSS pixels, 3 device pixels): a box placed in such steps has its corner on the device pixel
// grid, and the browsers' layout units hold it exactly.
int AlignmentStep(double ratio)
{
    for (int step = 1; step < 64; ++step) {
        double const device_pixels = step * ratio;
        if (std::abs(device_pixels - std::round(device_pixels)) < 1e-9)
            return step;
    }
    return 1;
}

std::string Number(double value)
{
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), "%.6g", value);
    return text.data();
}

} // namespace

std::string RatioRules()
{
    std::string rules;
    for (double const ratio : common_ratios) {
        // Narrower than one device pixel per frame pixel (less half a device pixel for the
        // browsers' rounding), the picture is scaled down.
        double const whole_width = (sizes::picture_width - 0.5) / ratio;
        rules += "@media (resolution: " + Number(ratio) + "dppx) {\n" + "  :root { --ratio: "
            + Number(ratio) + "; --grain: " + std::to_string(AlignmentStep(ratio)) + "px; }\n"
            + "  @container picture (width < " + Number(whole_width) + "px) {\n"
            + "    #Picture1, #FirstFrame { image-rendering: auto; } }\n}\n";
    }
    return rules;
}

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
        + ",\"pictureBorder\":" + std::to_string(sizes::picture_border)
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
