// SPDX-License-Identifier: MIT
#pragma once

namespace anim {

// A frame as the page holds it: the page keeps the frame's pixels, ready to be put on the canvas,
// under the number of its slot (0 for Image1's); the core keeps this handle to it.
class Picture {
public:
    explicit Picture(int slot)
        : index(slot)
    {
    }

    int index;
};

} // namespace anim
