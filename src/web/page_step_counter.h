// SPDX-License-Identifier: MIT
#pragma once

#include "anim/step_counter.h"

// One step is one microsecond of the browser's monotonic clock, as on the desktop, but the page
// must not hold its thread for the whole delay: the browser would stop scrolling, painting and
// answering input, and a long busy delay in a tab marks the page as hung. So the counter gives the
// browser its thread until shortly before the delay's end, and spins only the rest, where a timer
// would wake too late.
//
// Each delay is counted from where the one before it ended, not from when it is called: the pass
// between two delays (the frame put on the canvas, the browser's turn to paint it) takes the page
// a few hundred microseconds, the desktop's about 80, and counted on top it would stretch the
// period by several percent at fast paces. So the period is the delay's own length, also where
// the page's clock is coarser than a step (1 ms from a file in Firefox): a delay that ended on
// the clock's next tick does not lengthen the next one. A pass that takes longer than the next
// delay starts the count afresh instead, so that a late pass never makes later ones hurry.
class PageStepCounter final : public anim::StepCounter {
public:
    // How long before the end of a delay the counter stops waiting on the browser's timer and
    // spins: a timer wakes up to a few milliseconds late.
    static constexpr double spin_before_end_ms = 4;

    void Count(std::uint64_t steps) override;

private:
    // When the last delay was due to end, in the clock's milliseconds; none before the first.
    double m_last_end = -1;
};
