// SPDX-License-Identifier: MIT
#include "step_counter.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace anim {

std::uint64_t DelaySteps(float k)
{
    if (!(k >= 0.0f))
        return 0;
    // Beyond 2^64 steps (half a million years) the count saturates instead of overflowing.
    constexpr float first_unrepresentable = 18446744073709551616.0f;
    if (k >= first_unrepresentable)
        return std::numeric_limits<std::uint64_t>::max();
    // The largest float below 2^64 is 2^64 - 2^40, so adding the one step cannot overflow.
    return static_cast<std::uint64_t>(std::floor(k)) + 1;
}

void BusyMicrosecondCounter::Count(std::uint64_t steps)
{
    using Clock = std::chrono::steady_clock;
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
