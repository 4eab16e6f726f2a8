// SPDX-License-Identifier: MIT
#include "chores_during_delay.h"

ChoresDuringDelay::ChoresDuringDelay(anim::StepCounter& counter)
    : m_counter(counter)
{
}

// A step is a microsecond: the delay's end is fixed when it starts, and the counter spends the
// time between the chores, up to that end.
void ChoresDuringDelay::Count(std::uint64_t steps)
{
    using Clock = std::chrono::steady_clock;
    auto const slice = static_cast<std::uint64_t>(interval.count());
    auto const last = static_cast<std::uint64_t>((interval + margin).count());
    if (!m_chores || steps <= last) {
        m_counter.Count(steps);
        return;
    }
    auto const start = Clock::now();
    for (;;) {
        auto const spent = std::chrono::duration_cast<std::chrono::microseconds>(
            Clock::now() - start);
        auto const done = static_cast<std::uint64_t>(std::max<std::int64_t>(0, spent.count()));
        std::uint64_t const left = steps > done ? steps - done : 0;
        if (left <= last) {
            m_counter.Count(left);
            return;
        }
        m_counter.Count(slice);
        m_chores();
    }
}
