// SPDX-License-Identifier: MIT
#pragma once

#include "frames/canvas.h"

#include <cstdint>
#include <vector>

namespace frames {

// The canvas as a PNG in its own colours: 8-bit indexes into a palette of only the colours it
// uses, in the order of their palette indexes, every row unfiltered. A picture of flat colours
// is then a few kilobytes, small enough to be written into a page.
std::vector<std::uint8_t> EncodePng(Canvas const& canvas);

} // namespace frames
