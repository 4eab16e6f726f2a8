// SPDX-License-Identifier: MIT
#include "frame_pictures.h"

#include "embedded_frames.h"

#include <cstdio>
#include <cstdlib>

// Turns a frame's embedded BMP bytes into an image, ending the process on failure so that callers
// never receive a null one.
QImage DecodeFrame(int j, std::span<unsigned char const> bmp)
{
    QImage image = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    // A BMP that decodes, but not to 8-bit palette indices, is refused as well.
    if (image.isNull() || image.format() != QImage::Format_Indexed8) {
        std::fprintf(stderr,
            "zaveth-engine: the built-in picture of frame %d (Image%d) cannot be "
            "decoded\n",
            j, j);
        std::exit(EXIT_FAILURE);
    }
    return image;
}

QImage FramePicture(int j)
{
    return DecodeFrame(j, EmbeddedFrame(j));
}
