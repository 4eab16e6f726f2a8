// SPDX-License-Identifier: MIT
#pragma once

#include "base/sizes.h"

// The picture area's own units, in which the pointer's place reaches the animation: 14.8828077
// across the area's inside and 29.84375 down it, of which the window shows the top 300 pixels.
// The width is the single-precision number that shows as 14.88281.
namespace picture_units {

inline constexpr float scale_width = 14.8828077f;
inline constexpr float scale_height = 29.84375f;

struct Place {
    float x;
    float y;
};

// A place on the area's inside, in its pixels from the inside's top-left corner (negative, or past
// the inside, in a drag that began on it), in the area's units.
constexpr Place FromPixels(double x, double y)
{
    return { static_cast<float>(x * scale_width / sizes::area_inner_width),
        static_cast<float>(y * scale_height / sizes::area_inner_height) };
}

} // namespace picture_units
