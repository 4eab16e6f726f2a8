// SPDX-License-Identifier: MIT
#pragma once

namespace anim {

// A frame picture as the platform holds it. The core never looks inside: it only keeps references
// to the pictures that the hidden image holders own, and hands them back to be shown.
class Picture;

// What the animation needs from the window it runs in. The Qt window implements it for the real
// program; the tests implement it with a recording fake.
class Window {
public:
    virtual ~Window() = default;

    // The picture held by the hidden image holder Image<j>, j = 1..18. It stays valid for the
    // life of the program.
    virtual const Picture& PictureOfImage(int j) = 0;

    // Makes `picture` the content of Picture1, replacing the previous one. It must be on screen
    // no later than the end of the next PumpEvents().
    virtual void ShowPicture(const Picture& picture) = 0;

    // Handles every pending window event, input and repaint, each to completion, and returns
    // without waiting for new ones. The input handlers run only in here.
    virtual void PumpEvents() = 0;

    // Closes the window and ends the process at once, also from inside a handler in a pump.
    [[noreturn]] virtual void EndProgram() = 0;
};

} // namespace anim
