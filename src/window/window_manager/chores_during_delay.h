// SPDX-License-Identifier: MIT
#pragma once

#include "anim/step_counter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

// Spends a frame's delay busy, a microsecond a step, and serves the window's chores every few
// milliseconds of it: a window on Wayland must answer its compositor (a new size, a move of its
// title bar, a close) within moments, not once a second at the slowest pace. The delay still
// ends when its steps say: the chores take their time out of it, not on top of it, none starts
// close to its end, and the animation's own counter spends what is left.
class ChoresDuringDelay final : public anim::StepCounter {
public:
    static constexpr std::chrono::microseconds interval { 4000 };
    // No chore starts this close to the delay's end, so that the delay ends on time.
    static constexpr std::chrono::microseconds margin { 1000 };

    using Clock = std::chrono::steady_clock;
    // `now` reads the time a delay is measured by: the steady clock but in tests.
    explicit ChoresDuringDelay(
        anim::StepCounter& counter, std::function<Clock::time_point()> now = Clock::now);

    // From now on, `chores` runs every interval of each delay; none runs where it is empty.
    void Serve(std::function<void()> chores) { m_chores = std::move(chores); }
    // Whether any chore ran since this was last asked.
    bool TakeServed() { return std::exchange(m_served, false); }

    void Count(std::uint64_t steps) override;

private:
    anim::StepCounter& m_counter;
    std::function<Clock::time_point()> m_now;
    std::function<void()> m_chores;
    bool m_served = false;
};
