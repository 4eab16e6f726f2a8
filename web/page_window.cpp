// SPDX-License-Identifier: MIT
#include "page_window.h"

#include "engine_drawing.h"
#include "page_script.h"
#include "palette.h"
#include "sizes.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The title bar's text, as the desktop window has it. The runs of spaces spread the three texts
// across the bar.
std::string const title = std::string(36, ' ') + "Zaveth Engine" + std::string(48, ' ')
    + "Use:  SpaceBar / * , . + - mouse" + std::string(31, ' ') + "ESC to Quit";

// The user scale of the picture area, as on the desktop: 14.8828077 units across the 949 pixels
// of its inner width, 29.84375 units down its 766 pixels of inner height, of which the page, like
// the window, shows the top 300.
constexpr float scale_width = 14.8828077f;
constexpr float scale_height = 29.84375f;
constexpr double inner_width = 949;
constexpr double inner_height = 766;

// The frame of slot j - 1 as the desktop program shows it: drawn by the same code, in the frames'
// palette, as RGBA rows from the top.
std::vector<std::uint8_t> FramePixels(int j)
{
    frames::Canvas const canvas = frames::DrawEngine(j - 1);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(canvas.width()) * canvas.height() * 4);
    for (int y = 0; y < canvas.height(); ++y) {
        for (std::uint8_t const index : canvas.Row(y)) {
            frames::Rgb const colour = frames::palette[index];
            rgba.insert(rgba.end(), { colour.red, colour.green, colour.blue, 255 });
        }
    }
    return rgba;
}

} // namespace

PageWindow::PageWindow(anim::StepCounter& counter)
    : m_zaveth(*this, counter)
{
    zaveth_page_title(title.c_str());
}

// Each picture is drawn when the start-up first asks for it, one per pump: the first frame is on
// the canvas after one drawing instead of eighteen, and the page answers while the rest are drawn.
const anim::Picture& PageWindow::PictureOfImage(int j)
{
    auto& picture = m_pictures.at(static_cast<std::size_t>(j - 1));
    if (!picture) {
        std::vector<std::uint8_t> const rgba = FramePixels(j);
        zaveth_take_frame(j - 1, rgba.data(), sizes::picture_width, sizes::picture_height);
        picture.emplace(j - 1);
    }
    return *picture;
}

void PageWindow::ShowPicture(const anim::Picture& picture)
{
    // A stopped engine shows the same picture on every pass; the canvas has it already.
    if (&picture == m_shown)
        return;
    m_shown = &picture;
    zaveth_show_frame(picture.index);
}

void PageWindow::PumpEvents()
{
    zaveth_yield();
    HandInput();
}

// The events the browser delivered since the last pump, in their order. A handler that ends the
// program does not return, and the events after it are never handled.
void PageWindow::HandInput()
{
    PageInput input {};
    while (zaveth_next_input(&input)) {
        switch (input.kind) {
        case PageInput::key:
            m_zaveth.KeyPress(static_cast<std::uint16_t>(input.code));
            break;
        case PageInput::move:
            m_zaveth.MouseMove(static_cast<float>(input.x * scale_width / inner_width),
                static_cast<float>(input.y * scale_height / inner_height));
            break;
        case PageInput::click:
            m_zaveth.Click();
            break;
        case PageInput::double_click:
            m_zaveth.DblClick();
            break;
        case PageInput::none:
            break;
        }
    }
}

void PageWindow::EndProgram()
{
    zaveth_end();
    // zaveth_end never returns: the program stays suspended where it ended.
    std::abort();
}
