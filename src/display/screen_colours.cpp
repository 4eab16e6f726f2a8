// SPDX-License-Identifier: MIT
#include "display/screen_colours.h"

#include <QScreen>

std::optional<QString> WhyFramesCannotBeShown(QScreen const& screen)
{
    constexpr int least_depth = 16;
    // Depth 16 itself passes; 15 is refused.
    if (screen.depth() >= least_depth)
        return std::nullopt;
    // Each arg() fills the lowest-numbered marker left, so the screen's depth must come before the
    // least depth.
    return QStringLiteral("the screen shows %1-bit colour; the frames need a screen of %2 bits a "
                          "pixel or more (set the display to thousands or millions of colours)")
        .arg(screen.depth())
        .arg(least_depth);
}
