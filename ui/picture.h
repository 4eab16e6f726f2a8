#pragma once

#include <QImage>
#include <QPixmap>

namespace anim {

// A frame as the window holds it: the 256-colour picture itself, and the same picture converted
// once, at start-up, into the display's own format so that showing it converts nothing.
class Picture {
public:
    explicit Picture(QImage indexed)
        : image(std::move(indexed))
        , pixmap(QPixmap::fromImage(image, Qt::NoFormatConversion))
    {
    }

    QImage image;
    QPixmap pixmap;
};

} // namespace anim
