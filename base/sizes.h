// SPDX-License-Identifier: MIT
#pragma once

// The program's fixed sizes, in pixels: the frames', the window's and its own title bar's. The
// drawing, the window, the tests and the benchmarks all take them from here.
namespace sizes {

// Every frame's picture.
inline constexpr int picture_width = 949;
inline constexpr int picture_height = 300;

// The picture area's one-pixel frame round the picture; the window shows it at the left, the top
// and the right, and its bottom edge lies below the window's.
inline constexpr int picture_frame = 1;

// The window's inside, without a title bar: the picture in its frame, to the picture's last row.
inline constexpr int window_width = picture_width + 2 * picture_frame;
inline constexpr int window_height = picture_frame + picture_height;

// The window's own title bar, where it draws one (Wayland): as wide as the window, its title
// between margins at both ends, and room above and below the title's line.
inline constexpr int title_bar_width = window_width;
inline constexpr int title_margin = 8;
inline constexpr int title_padding = 5;

} // namespace sizes
