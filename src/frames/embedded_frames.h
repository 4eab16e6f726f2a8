// SPDX-License-Identifier: MIT
#pragma once

#include <span>

// The bitmap file of frame j, j = 1..18, as built into the program: the picture of holder
// Image<j>, showing the crank at 20° × (j - 1).
std::span<unsigned char const> EmbeddedFrame(int j);
