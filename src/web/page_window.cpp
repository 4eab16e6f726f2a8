// SPDX-License-Identifier: MIT
#include "web/page_window.h"

#include "base/picture_units.h"
#include "base/sizes.h"
#include "frames/engine_drawing.h"
#include "frames/palette.h"
#include "web/page_script.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
    zaveth_page_set_up(("{\"input\":" + PageInputLayout() + "}").c_str());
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
    if (m_shown.Change(picture))
        zaveth_show_frame(picture.index);
    ShowMotion();
}

// A picture is shown after each pass has acted on the command it found, so the motion is then
// settled: running (n is 1) forwards or backwards (m is 1), or stopped (n is 0).
void PageWindow::ShowMotion()
{
    std::string_view const motion = m_zaveth.n == 0 ? "stopped"
        : m_zaveth.m == 1                           ? "backwards"
                                                    : "forwards";
    if (motion == m_motion)
        return;
    m_motion = motion;
    // Each name is a literal, ended by its null.
    zaveth_show_motion(motion.data());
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
        case PageInput::move: {
            picture_units::Place const place = picture_units::FromPixels(input.x, input.y);
            m_zaveth.MouseMove(place.x, place.y);
            break;
        }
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
