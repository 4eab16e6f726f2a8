// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <cstddef>
#include <cstdint>

class QPainter;

// The frames are 256-colour pictures; every way of showing them needs them as opaque 32-bit
// pixels (0xffRRGGBB), which is what X11 TrueColor, Wayland's XRGB8888 and Qt's RGB32 all read on
// a little-endian machine.

// Writes `picture` to `out`, `stride` pixels a row apart, each pixel as a `scale` × `scale` block.
// A 256-colour picture is read through its colour table, straight from its indices, at any scale:
// nothing is converted in between. Indices past the table show black, as Qt draws them.
void WritePicture(QImage const& picture, std::uint32_t* out, std::size_t stride, int scale = 1);

// The smallest rectangle of the picture that holds every pixel in which `before` and `after`
// differ: empty where none do, the whole where they are of another size or kind.
QRect DifferingPart(QImage const& before, QImage const& after);

// Where `out` holds `before` as WritePicture wrote it, writes only the pixels in which `after`
// differs from it, and returns the smallest rectangle of the picture that holds them (empty
// where none differ). Pictures of another size or kind are written whole.
QRect WritePictureChanges(QImage const& before, QImage const& after, std::uint32_t* out,
    std::size_t stride, int scale = 1);

// Paints `picture` at `at` as QPainter::drawImage would. Where the painter draws into Qt's own
// 32-bit raster image at one device pixel per pixel, as a widget's backing store mostly is, the
// pixels are written there directly, opaque, within the painter's clip and the paint engine's
// system clip (where Qt puts a repaint's region): drawImage would first convert the whole picture
// into a new image of its own, which costs more than the copy itself.
void PaintPicture(QPainter& painter, QPoint at, QImage const& picture);
