// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the page's script takes from the program to fit the picture and the title to the screen,
// as a JSON object: the picture's size, its frame's width and the title's margin, the same as
// the desktop window's. Written into the page when it is built, with the title, the sizes and
// the colours its style needs (below), so that the page has its shape before the program runs.
std::string PageFacts();

// The colour of the picture's border, as CSS writes it.
std::string BorderColour();

// The title bar's text as HTML: its texts, and the runs of spaces between them that the page
// lets give way to line breaks where the title would be too small on one line.
std::string TitleMarkup();
