// SPDX-License-Identifier: MIT
#include "web/page_step_counter.h"

#include <algorithm>
#include <emscripten.h>

namespace {

// A browser's timer fires at once for a delay beyond 2^31 - 1 ms: a longer wait is taken in parts.
constexpr double longest_timer_ms = 2147483647.0;

} // namespace

void PageStepCounter::Count(std::uint64_t steps)
{
    // emscripten_get_now() reads performance.now(), in milliseconds.
    double const now = emscripten_get_now();
    double const length = static_cast<double>(steps) / 1000;
    bool const on_time = m_last_end >= 0 && now - m_last_end < length;
    double const deadline = (on_time ? m_last_end : now) + length;
    m_last_end = deadline;
    for (;;) {
        double const wait = deadline - emscripten_get_now() - spin_before_end_ms;
        // The timer counts whole milliseconds; less than one is left to the spin.
        if (wait < 1)
            break;
        emscripten_sleep(static_cast<unsigned>(std::min(wait, longest_timer_ms)));
    }
    // Every pass reads the clock, a call into the browser, so the wait cannot be folded away.
    while (emscripten_get_now() < deadline) { }
}
