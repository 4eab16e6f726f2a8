// SPDX-License-Identifier: MIT
#include "anim/morvane_zaveth.h"

namespace anim {

void Morvane_Zaveth::Activate()
{
    // Input handled in a pump of the loop can include a new activation of the window; running a
    // second start-up and loop inside that pump would never return to the first one.
    if (m_activated)
        return;
    m_activated = true;

    GatherPictures();
    // Only n and k get start values. Whatever input the gathering pumps left in the other fields
    // stays, so a click during start-up leaves mouse-stepping switched on.
    n = 1;
    k = 1000000;
    RunFrameLoop();
}

// The first picture goes on screen before any pump, so the window never shows an empty area once
// it is painted; one pump after each further picture keeps the window painting and taking input
// while the pictures are gathered.
void Morvane_Zaveth::GatherPictures()
{
    pic[0] = &m_window.PictureOfImage(1);
    m_window.ShowPicture(*pic[0]);
    for (int j = 2; j <= frame_count; ++j) {
        pic[j - 1] = &m_window.PictureOfImage(j);
        m_window.PumpEvents();
    }
}

void Morvane_Zaveth::RunFrameLoop()
{
    for (;;) {
        AdvanceFrame();
        // Shown on every pass, also when l did not move; the window skips what is already there.
        m_window.ShowPicture(*pic[l]);
        FrameDelay();
    }
}

// k is read once, before the count: a mouse move handled in the pump below sets the delay of the
// next pass, not of this one.
void Morvane_Zaveth::FrameDelay()
{
    m_counter.Count(DelaySteps(k));
    m_window.PumpEvents();
}

} // namespace anim
