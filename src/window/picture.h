// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <utility>

namespace anim {

// A frame as the window holds it: its 256-colour picture and which of the 18 it is (0 for
// Image1's). How a picture reaches the screen is the business of the way of showing that the
// window chose; the picture knows nothing of it.
class Picture {
public:
    Picture(int slot, QImage indexed)
        : index(slot)
        , image(std::move(indexed))
    {
    }

    int index;
    QImage image;
};

} // namespace anim
