// SPDX-License-Identifier: MIT
#include "window/window_manager/chores_during_delay.h"

ChoresDuringDelay::ChoresDuringDelay(
    anim::StepCounter& counter, std::function<Clock::time_point()> now)
    : m_counter(counter)
    , m_now(std::move(now))
{
}

// A step is a microsecond: the delay's end is fixed when it starts. The chores are served up to
// the last moments of it, which the counter then spends, called once a delay as ever.
void ChoresDuringDelay::Count(std::uint64_t steps)
{
    auto const last = static_cast<std::uint64_t>((interval + margin).count());
    if (!m_chores || steps <= last) {
        m_counter.Count(steps);
        return;
    }
    auto const start = m_now();
    auto const left = [&] {
        auto const done
            = std::chrono::duration_cast<std::chrono::microseconds>(m_now() - start).count();
        auto const spent = static_cast<std::uint64_t>(std::max<std::int64_t>(0, done));
        return steps > spent ? steps - spent : 0;
    };
    for (auto next = start + interval; left() > last; next += interval) {
        while (m_now() < next) { }
        m_chores();
        m_served = true;
    }
    m_counter.Count(left());
}
