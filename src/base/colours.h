// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The picture area's one-pixel border, dark grey in both front ends, as 0xRRGGBB.
inline constexpr std::uint32_t picture_border_colour = 0x404040;
