// SPDX-License-Identifier: MIT
#pragma once

#include "server_pictures.h"

#include <QImage>
#include <QPixmap>

namespace anim {

// A frame as the window holds it: the 256-colour picture itself, and the same picture made ready
// by the picture area, once, for a plain copy to the screen: a pixmap in the X server, or else a
// pixmap converted into the opaque 32-bit format of the window's backing store. (A pixmap made
// straight from the indexed picture stays indexed and would look up every pixel's colour on
// every paint.)
class Picture {
public:
    explicit Picture(QImage indexed)
        : image(std::move(indexed))
    {
    }

    QImage image;
    ServerPictures::Pixmap on_server = 0;
    QPixmap converted;
};

} // namespace anim
