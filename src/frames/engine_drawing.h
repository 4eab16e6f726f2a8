// SPDX-License-Identifier: MIT
#pragma once

#include "base/crank.h"
#include "frames/canvas.h"

namespace frames {

using crank::frame_count;

// Where the moving parts stand at a crank angle. The crank turns counter-clockwise on screen,
// 20° a slot, from the pin at 3 o'clock in slot 0.
struct Kinematics {
    static constexpr double axis_x = 473.5;
    static constexpr double axis_y = 159;
    static constexpr double crank_radius = 45.5;

    explicit Kinematics(int slot);

    double angle; // radians
    Point pin; // the crank pin's centre
    // The sliding assembly's displacement from its middle position, and the same in whole pixels:
    // the assembly is drawn as one rigid piece, so every part of it keeps its shape in all frames.
    double displacement;
    int shift;
};

// The engine's cross-section at the crank angle of `slot`, 0..17.
Canvas DrawEngine(int slot);

} // namespace frames
