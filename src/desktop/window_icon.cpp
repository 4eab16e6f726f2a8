// SPDX-License-Identifier: MIT
#include "desktop/window_icon.h"

#include <QColor>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The 16 colours of the classic VGA palette, the ones 16-colour icons are drawn in.
constexpr QRgb vga[16] = {
    0xff000000,
    0xff800000,
    0xff008000,
    0xff808000,
    0xff000080,
    0xff800080,
    0xff008080,
    0xffc0c0c0,
    0xff808080,
    0xffff0000,
    0xff00ff00,
    0xffffff00,
    0xff0000ff,
    0xffff00ff,
    0xff00ffff,
    0xffffffff,
};

constexpr uint black = 0, navy = 4, silver = 7, grey = 8, red = 9, white = 15;
// The black-and-white image's two colours.
constexpr uint ink = 0, paper = 1;

// One rectangle of the drawing, on a grid of 16 × 16 units, in its colour and in black and white.
// `inset` moves its left edge in by half a unit, at least a pixel: the thin line at the left of
// the pane inside the window.
struct Shape {
    int left = 0, top = 0, right = 0, bottom = 0; // units, right and bottom excluded
    uint colour = white, mono = paper;
    bool inset = false;
};

// Later shapes are drawn over earlier ones.
constexpr std::array<Shape, 7> drawing { {
    { 0, 0, 16, 16, white, paper }, // the background
    { 0, 1, 16, 15, black, ink }, // the window's outline
    { 1, 2, 15, 5, navy, ink }, // its title bar
    { 1, 5, 15, 14, silver, paper }, // its inside
    { 12, 3, 14, 4, red, paper }, // the close box at the right of the title bar
    { 3, 7, 13, 12, grey, ink }, // a framed pane in the window
    { 3, 8, 12, 11, white, paper, true },
} };

constexpr int grid = 16;

// A grid line at a size, on a whole pixel.
int Pixel(int units, int size)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * size / grid));
}

} // namespace

QImage WindowIconImage(int size, int colours)
{
    bool const mono = colours == 2;
    QImage image(size, size, mono ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (mono)
        image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    else
        image.setColorTable(QList<QRgb>(std::begin(vga), std::end(vga)));
    int const inset = std::max(1, static_cast<int>(std::lround(size / (2.0 * grid))));
    for (Shape const& shape : drawing) {
        int const left = Pixel(shape.left, size) + (shape.inset ? inset : 0);
        for (int y = Pixel(shape.top, size); y < Pixel(shape.bottom, size); ++y)
            for (int x = left; x < Pixel(shape.right, size); ++x)
                image.setPixel(x, y, mono ? shape.mono : shape.colour);
    }
    return image;
}

QIcon WindowIcon()
{
    QIcon icon;
    // An icon holds one image per size and mode: the black-and-white one, drawn for screens
    // without colour, is the icon's look where it is shown disabled.
    icon.addPixmap(QPixmap::fromImage(WindowIconImage(32, 2)), QIcon::Disabled);
    icon.addPixmap(QPixmap::fromImage(WindowIconImage(32, 16)));
    icon.addPixmap(QPixmap::fromImage(WindowIconImage(16, 16)));
    return icon;
}

QString WindowIconSvg()
{
    QString svg
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                         "viewBox=\"0 0 16 16\" shape-rendering=\"crispEdges\">\n");
    for (Shape const& shape : drawing) {
        double const left = shape.left + (shape.inset ? 0.5 : 0.0);
        svg += QStringLiteral(
            "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(left)
                   .arg(shape.top)
                   .arg(shape.right - left)
                   .arg(shape.bottom - shape.top)
                   .arg(QColor(vga[shape.colour]).name());
    }
    return svg + QStringLiteral("</svg>\n");
}
