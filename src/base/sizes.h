// SPDX-License-Identifier: MIT
#pragma once

// The program's fixed sizes, in pixels: the frames', the picture area's, the window's and its own
// title bar's. Both front ends, the drawing, the tests and the benchmarks take them from here.
namespace sizes {

// Every frame's picture.
inline constexpr int picture_width = 949;
inline constexpr int picture_height = 300;

// The picture area: a one-pixel border round an inside as wide as the picture and far taller; the
// window shows its border at the left, the top and the right, and its inside down to the picture's
// last row. Its bottom edge lies below the window's.
inline constexpr int picture_border = 1;
inline constexpr int area_width = picture_width + 2 * picture_border;
inline constexpr int area_height = 768;
inline constexpr int area_inner_width = area_width - 2 * picture_border;
inline constexpr int area_inner_height = area_height - 2 * picture_border;

// The window's inside, without a title bar: the picture in its border, to the picture's last row.
inline constexpr int window_width = area_width;
inline constexpr int window_height = picture_border + picture_height;

// The window's own title bar, where it draws one (Wayland, and the page): as wide as the window,
// its title between margins at both ends, and room above and below the title's line.
inline constexpr int title_bar_width = window_width;
inline constexpr int title_margin = 8;
inline constexpr int title_padding = 5;

} // namespace sizes
