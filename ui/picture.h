#pragma once

#include <QImage>
#include <QPixmap>

namespace anim {

// A frame as the window holds it: the 256-colour picture itself, and the same picture converted
// once, at start-up, into the opaque 32-bit format of the window's backing store, so that
// showing it is a plain copy. (A pixmap made straight from the indexed picture stays indexed and
// would look up every pixel's colour on every paint.)
class Picture {
public:
    explicit Picture(QImage indexed)
        : image(std::move(indexed))
        , pixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32)))
    {
    }

    QImage image;
    QPixmap pixmap;
};

} // namespace anim
