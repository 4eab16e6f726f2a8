// SPDX-License-Identifier: MIT
// Writes the 18 frames as the desktop program shows them (its built-in bitmaps, decoded by Qt's
// own BMP reader) as RGBA rows from the top, one frame after another: what the web page's canvas
// must hold, pixel for pixel.
//
//     frame_reference OUTPUT

#include "frames/frame_pictures.h"

#include <QImage>
#include <cstdio>
#include <fstream>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_reference OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    for (int j = 1; j <= 18; ++j) {
        QImage const rgba = FramePicture(j).convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < rgba.height(); ++y)
            out.write(reinterpret_cast<char const*>(rgba.constScanLine(y)),
                static_cast<std::streamsize>(rgba.width()) * 4);
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "frame_reference: cannot write %s\n", argv[1]);
        return 1;
    }
}
