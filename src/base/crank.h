// SPDX-License-Identifier: MIT
#pragma once

// One frame for every 20° of the crank's turn.
namespace crank {

inline constexpr int frame_count = 18;

} // namespace crank
