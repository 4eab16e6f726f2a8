// SPDX-License-Identifier: MIT
#include "anim/step_counter.h"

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
    CountBusyMicroseconds<std::chrono::steady_clock>(steps);
}

} // namespace anim
