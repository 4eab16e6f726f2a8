// SPDX-License-Identifier: MIT
#pragma once

#include "web/page_input.h"

#include <cstdint>

// What the page's script (page_library.js, over page.js) does for the C++ side.
extern "C" {

// Hands the page what it learns only from the running program, as a JSON object: the input's
// layout. Before anything else; the page's own shape was written into it when it was built
// (page_facts.h).
void zaveth_page_set_up(char const* facts);
// Keeps the pixels of a frame, rgba rows from the top, under its slot.
void zaveth_take_frame(int slot, std::uint8_t const* rgba, int width, int height);
// Puts the frame of a slot on the canvas.
void zaveth_show_frame(int slot);
// Tells the page how the engine moves after a pass: "forwards", "backwards" or "stopped". Only
// when that changed: the page names the picture by it.
void zaveth_show_motion(char const* motion);
// Gives the browser its turn: it paints and delivers the input that waits, then the program goes
// on. Input arrives only in here and in the delay's waits.
void zaveth_yield();
// Takes the oldest input event not yet handed on; false when there is none.
bool zaveth_next_input(PageInput* input);
// Ends the page's program: the input stops, the page says it has ended, and the program never
// resumes.
void zaveth_end();
}
