// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

// Where the window goes at start: the whole window as the user sees it, its window manager's
// frame included, centred on the screen's available area. Where the screen is too small for it,
// the frame's top-left corner stays on that area, so that the title bar's left end and the
// window manager's buttons can be reached.
QPoint CentredClientPosition(QRect available, QSize client, QMargins frame);
