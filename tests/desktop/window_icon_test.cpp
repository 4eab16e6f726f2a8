// SPDX-License-Identifier: MIT
#include "desktop/window_icon.h"
#include "tests/desktop/expected_icon.h"

#include <QColor>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <set>

namespace {

// The three images the window carries show the drawing, pixel for pixel.
TEST(WindowIcon, ShowsAWindowWithItsTitleBarAndAPane)
{
    using namespace expected_icon;
    EXPECT_EQ(WindowIconImage(16, 16).convertToFormat(QImage::Format_RGB32), Picture(at16));
    EXPECT_EQ(WindowIconImage(32, 16).convertToFormat(QImage::Format_RGB32), Picture(at32));
    EXPECT_EQ(WindowIconImage(32, 2).convertToFormat(QImage::Format_RGB32), Picture(at32, true));
}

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

// The SVG's rectangles, filled in order on a grid of 2 pixels a unit (a pixel is covered when its
// centre is), give the same drawing as the 32-pixel image.
TEST(WindowIcon, ScalableIconIsTheSameDrawing)
{
    QString const svg = WindowIconSvg();
    QXmlStreamReader reader(svg);
    QImage drawn(32, 32, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    constexpr double pixels_a_unit = 2;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement
            || reader.name() != QLatin1String("rect"))
            continue;
        auto const attribute = [&](char const* name) {
            return reader.attributes().value(QLatin1String(name)).toDouble() * pixels_a_unit;
        };
        QRectF const rect(attribute("x"), attribute("y"), attribute("width"), attribute("height"));
        QRgb const fill = QColor(reader.attributes().value(QLatin1String("fill"))).rgb();
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (rect.contains(x + 0.5, y + 0.5))
                    drawn.setPixel(x, y, fill);
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(drawn, expected_icon::Picture(expected_icon::at32));
}

} // namespace
