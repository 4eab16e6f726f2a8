// SPDX-License-Identifier: MIT
#include "window_placement.h"

#include <algorithm>

QPoint CentredClientPosition(QRect available, QSize client, QMargins frame)
{
    QRect outer(QPoint(), client.grownBy(frame));
    // An odd leftover pixel goes to the right and bottom.
    outer.moveTopLeft(QPoint(available.left() + (available.width() - outer.width()) / 2,
        available.top() + (available.height() - outer.height()) / 2));
    // Too wide or too tall: keep the frame's right and bottom on the area while it fits, and its
    // left and top in any case.
    outer.moveLeft(
        std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width())));
    outer.moveTop(
        std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height())));
    return outer.topLeft() + QPoint(frame.left(), frame.top());
}
