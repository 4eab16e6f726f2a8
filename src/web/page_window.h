// SPDX-License-Identifier: MIT
#pragma once

#include "anim/morvane_zaveth.h"
#include "anim/shown_picture.h"
#include "web/page_picture.h"

#include <array>
#include <optional>
#include <string_view>

// The page's binding of the animation, as MainWindow is the desktop's: the canvas is Picture1,
// the page keeps the pictures, and the browser's input reaches the animation's handlers in the
// pumps. The page's script (page.js) owns the document; this class owns the animation.
class PageWindow final : private anim::Window {
public:
    explicit PageWindow(anim::StepCounter& counter);

    // Runs the animation's start-up and frame loop, which give the browser its turn in every
    // delay and every pump and end only when the animation ends the program.
    void RunAnimation() { m_zaveth.Activate(); }

private:
    const anim::Picture& PictureOfImage(int j) override;
    void ShowPicture(const anim::Picture& picture) override;
    void PumpEvents() override;
    [[noreturn]] void EndProgram() override;

    void HandInput();
    void ShowMotion();

    anim::Morvane_Zaveth m_zaveth;
    std::array<std::optional<anim::Picture>, anim::Morvane_Zaveth::frame_count> m_pictures;
    anim::ShownPicture m_shown;
    // What the page was last told of the engine's motion.
    std::string_view m_motion;
};
