// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The picture area's one-pixel frame, dark grey in both front ends, as 0xRRGGBB.
inline constexpr std::uint32_t picture_frame_colour = 0x404040;
