// SPDX-License-Identifier: MIT
#pragma once

#include "step_counter.h"

// One step is one microsecond of the browser's monotonic clock, as on the desktop, but the page
// must not hold its thread for the whole delay: the browser would stop scrolling, painting and
// answering input, and a long busy delay in a tab marks the page as hung. So the counter gives the
// browser its thread until shortly before the delay's end, and spins only the rest, where a timer
// would wake too late.
class PageStepCounter final : public anim::StepCounter {
public:
    // How long before the end of a delay the counter stops waiting on the browser's timer and
    // spins: a timer wakes up to a few milliseconds late.
    static constexpr double spin_before_end_ms = 4;

    void Count(std::uint64_t steps) override;
};
