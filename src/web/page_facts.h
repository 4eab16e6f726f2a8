// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the page's script takes from the program, as a JSON object: the picture's size, its
// frame's width and the title's margin, the same as the desktop window's. Written into the page
// when it is built, with the title, the sizes, the colours and the rules its style needs (below),
// so that the page has its shape before any script runs.
std::string PageFacts();

// The colour of the picture's border, as CSS writes it.
std::string BorderColour();

// The title bar's text as HTML: its texts, and the runs of spaces between them that the page
// lets give way to line breaks where the title would be too small on one line.
std::string TitleMarkup();

// The style for each common device pixel ratio, chosen by `resolution` media queries: the ratio
// itself, the step of the grid on which the picture's corner falls on whole device pixels, and
// the picture's widths below which it is scaled down, drawn smooth instead of in blocks.
std::string RatioRules();
