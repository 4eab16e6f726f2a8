// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>

namespace anim {

// How many counting steps the frame delay takes for the delay count k: the count runs from 0 up
// to k inclusive, so floor(k) + 1 steps for k >= 0 and none for a negative k. A NaN compares
// false with everything, so it counts nothing either.
std::uint64_t DelaySteps(float k);

// Spends the counting steps of the frame delay.
class StepCounter {
public:
    virtual ~StepCounter() = default;
    virtual void Count(std::uint64_t steps) = 0;
};

// One step is one microsecond of the monotonic clock, spent busy. A bare counter loop would run
// one step in a fraction of a nanosecond on a current processor and turn the start pace of one
// frame a second into a blur; tying the step to the clock gives the same pace on every machine.
// It spins rather than sleeps: the loop keeps its processor busy, as the whole program is
// designed to, and a sleep would wake late by tens of microseconds.
class BusyMicrosecondCounter final : public StepCounter {
public:
    void Count(std::uint64_t steps) override;
};

// The busy count of `steps` microseconds of `Clock`, which BusyMicrosecondCounter runs on the
// monotonic clock: it reads the clock once to start and then until the steps have passed.
template <typename Clock>
void CountBusyMicroseconds(std::uint64_t steps)
{
    auto const start = Clock::now();
    // The clock's duration holds about 292 years; a count of more than half that (leaving room for
    // the clock's present reading) never ends.
    constexpr auto longest
        = std::chrono::duration_cast<std::chrono::microseconds>(Clock::duration::max()).count() / 2;
    auto const deadline = steps > static_cast<std::uint64_t>(longest)
        ? Clock::time_point::max()
        : start + std::chrono::microseconds(steps);
    // Every pass reads the clock, an opaque call, so the optimiser cannot fold the wait away.
    while (Clock::now() < deadline) { }
}

} // namespace anim
