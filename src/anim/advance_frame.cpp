// SPDX-License-Identifier: MIT
#include "anim/morvane_zaveth.h"

namespace anim {

// The six tests run in this order and each sees what the ones before it assigned. Adding 17 and
// taking the remainder by 18 steps one frame back without going negative, so the crank index wraps
// both ways.
void Morvane_Zaveth::AdvanceFrame()
{
    if (n == -1) {
        l = static_cast<std::int16_t>((l + 17) % frame_count);
        mm = 0;
        m = 1;
        n = 1;
    }
    if (n == 3) {
        l = static_cast<std::int16_t>((l + 1) % frame_count);
        m = 0;
        mm = 1;
        n = 1;
    }
    // A stop after a run command (m or mm set) cancels the running step of this pass and so keeps
    // l in place; from a standstill, or from the start state where mm is still 0, it steps once.
    if (n == -2) {
        l = static_cast<std::int16_t>((l + 17 + m + mm) % frame_count);
        mm = 0;
        m = 0;
        n = 0;
    }
    if (n == 2) {
        l = static_cast<std::int16_t>((l + 1 - m - mm) % frame_count);
        mm = 0;
        m = 0;
        n = 0;
    }
    if (n != 0 && m == 0)
        l = static_cast<std::int16_t>((l + n) % frame_count);
    if (m == 1)
        l = static_cast<std::int16_t>((l + 17) % frame_count);
}

} // namespace anim
