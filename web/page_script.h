// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What the page's script (page_library.js, over page.js) does for the C++ side.
extern "C" {

// One input event of the picture, as the page queued it.
struct PageInput {
    enum Kind : std::int32_t { none, key, move, click, double_click };
    Kind kind;
    // The character typed, one UTF-16 unit, for a key.
    std::int32_t code;
    // The pointer's place for a move, in the picture's pixels from its top-left corner; negative
    // or past the picture in a drag that began on it.
    double x;
    double y;
};

// Puts the title in the title bar.
void zaveth_page_title(char const* title);
// Keeps the pixels of a frame, rgba rows from the top, under its slot.
void zaveth_take_frame(int slot, std::uint8_t const* rgba, int width, int height);
// Puts the frame of a slot on the canvas.
void zaveth_show_frame(int slot);
// Gives the browser its turn: it paints and delivers the input that waits, then the program goes
// on. Input arrives only in here and in the delay's waits.
void zaveth_yield();
// Takes the oldest input event not yet handed on; false when there is none.
bool zaveth_next_input(PageInput* input);
// Ends the page's program: the input stops, the page says it has ended, and the program never
// resumes.
void zaveth_end();
}
