// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the page takes from the program to lay itself out, as a JSON object: the title, the
// picture's and the title bar's sizes and the frame's colour, the same as the desktop window's.
// Written into the page when it is built, so that the page has its shape before the program runs.
std::string PageFacts();
