// SPDX-License-Identifier: MIT
#pragma once

#include "anim/step_counter.h"
#include "anim/window.h"
#include "base/crank.h"

#include <array>
#include <cstdint>

namespace anim {

// The main window's animation: its state fields, the stepping rule, the start-up with the
// endless frame loop, and the input handlers. The Qt window forwards its events here; nothing in
// this class knows about Qt.
//
// The fields keep their short names. Each starts at 0, which is what an unset field reads
// as; the start-up gives n and k their start values.
class Morvane_Zaveth {
public:
    static constexpr int frame_count = crank::frame_count;
    // The character code of Esc, which ends the program.
    static constexpr std::uint16_t escape = 27;

    Morvane_Zaveth(Window& window, StepCounter& counter)
        : m_window(window)
        , m_counter(counter)
    {
    }

    std::int16_t l = 0; // slot on screen, 0..17; only AdvanceFrame moves it
    std::int16_t n = 0; // 0 stopped, 1 running, or a pending command -1, 3, -2, 2
    std::int16_t m = 0; // 1 while running backwards
    std::int16_t mm = 0; // 1 while running forwards after a forward command
    // The delay count of the frame loop. A float holds both the whole start value 1000000 (below
    // 2^24) and the single-precision product that the pointer gives.
    float k = 0.0f;
    std::int16_t nm = 0; // mouse-stepping mode, 0 off, 1 on
    std::int16_t n1 = 0; // n, m and mm as saved when mouse-stepping was switched on
    std::int16_t m1 = 0;
    std::int16_t mm1 = 0;
    float yyy = 0.0f; // pointer Y at the previous move handled in mouse-stepping mode

    // References to the pictures of Image1..Image18; the holders own them.
    std::array<Picture const*, frame_count> pic {};

    // Moves l once per pass by the pending command and the running motion.
    void AdvanceFrame();

    // The window's first activation: gathers the pictures, sets the start state and runs the
    // frame loop, which never returns. A later activation (from a pump of the running loop)
    // returns at once instead of nesting a second start-up.
    void Activate();

    void KeyPress(std::uint16_t code);
    void MouseMove(float x, float y);
    void Click();
    void DblClick();

private:
    void GatherPictures();
    [[noreturn]] void RunFrameLoop();
    void FrameDelay();

    Window& m_window;
    StepCounter& m_counter;
    bool m_activated = false;
};

} // namespace anim
