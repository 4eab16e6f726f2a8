// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <span>

// Decodes the built-in picture of holder Image<j> with Qt's own BMP reader. A picture that does
// not decode to a 256-colour image ends the program with a message naming the frame: a blank
// window would only hide the fault.
QImage DecodeFrame(int j, std::span<unsigned char const> bmp);

// The picture of holder Image<j>, j = 1..18, decoded from the frame built into the program.
QImage FramePicture(int j);
