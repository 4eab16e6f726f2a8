#include "window_icon.h"

#include <QPixmap>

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

void Fill(QImage& image, QRect area, uint colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            image.setPixel(x, y, colour);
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
    uint const ink = mono ? 0 : black;
    uint const paper = mono ? 1 : white;

    // Everything scales with the icon: a 16 × 16 image is the 32 × 32 drawing at half size.
    int const u = size / 16;
    QRect const outline(0, u, size, size - 2 * u);
    QRect const title_bar(u, 2 * u, size - 2 * u, 3 * u);
    QRect const client(u, 5 * u, size - 2 * u, size - 7 * u);
    Fill(image, QRect(0, 0, size, size), paper);
    Fill(image, outline, ink);
    Fill(image, title_bar, mono ? ink : navy);
    Fill(image, client, mono ? paper : silver);
    // The close box at the right of the title bar, and a frame in the window.
    Fill(image, QRect(size - 4 * u, 3 * u, 2 * u, u), mono ? paper : red);
    QRect const pane = client.adjusted(2 * u, 2 * u, -2 * u, -2 * u);
    Fill(image, pane, mono ? ink : grey);
    Fill(image, pane.adjusted(1, u, -u, -u), paper);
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
