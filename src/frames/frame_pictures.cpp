// SPDX-License-Identifier: MIT
#include "frames/frame_pictures.h"

#include "base/end_now.h"
#include "frames/embedded_frames.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>
#include <string>

QImage DecodeFrame(int j, std::span<unsigned char const> bmp)
{
    QByteArray const data = QByteArray::fromRawData(
        reinterpret_cast<char const*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Told the format, and told not to look further, Qt goes straight to its BMP reader. Left to
    // detect it, Qt would first load every image format plugin installed to ask each whether it
    // reads BMP, which takes longer than the start-up's whole wait for the window.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() || image.format() != QImage::Format_Indexed8)
        EndNow(EXIT_FAILURE,
            "the built-in picture of frame " + std::to_string(j) + " (Image" + std::to_string(j)
                + ") cannot be decoded");
    return image;
}

QImage FramePicture(int j)
{
    return DecodeFrame(j, EmbeddedFrame(j));
}
