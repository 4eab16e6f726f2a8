// SPDX-License-Identifier: MIT
#include "window_icon.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <set>

namespace {

// At every size the desktop theme asks for, the drawing keeps all its parts, each in its own
// colour of the 16: nothing rounds away at 22 pixels, nothing is blended at 256.
TEST(WindowIcon, EveryThemeSizeKeepsEveryPart)
{
    std::set<QRgb> const parts { qRgb(0, 0, 0), qRgb(0, 0, 128), qRgb(192, 192, 192),
        qRgb(255, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255) };
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        SCOPED_TRACE(size);
        QImage const image = WindowIconImage(size, 16);
        ASSERT_EQ(image.size(), QSize(size, size));
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        std::set<QRgb> used;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                used.insert(image.pixel(x, y));
        EXPECT_EQ(used, parts);
        // The window's outline runs along the left edge, one row below the top, to the row above
        // the bottom.
        EXPECT_EQ(image.pixel(0, size / 2), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(0, size - 1), qRgb(255, 255, 255));
    }
}

TEST(WindowIcon, ScalableIconIsTheSameDrawing)
{
    QString const svg = WindowIconSvg();
    QXmlStreamReader reader(svg);
    int rectangles = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.name() == QLatin1String("rect"))
            ++rectangles;
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(rectangles, 7);
    for (char const* colour : { "#000080", "#ff0000", "#c0c0c0", "#808080" })
        EXPECT_TRUE(svg.contains(QLatin1String(colour))) << colour;
}

} // namespace
