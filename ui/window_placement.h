// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

// Where the window goes at start: the whole window as the user sees it, its window manager's
// frame included, centred on the screen's available area. Where the screen is too small for it,
// the frame's top-left corner stays on that area, so that the title bar's left end and the
// window manager's buttons can be reached.
QPoint CentredClientPosition(QRect available, QSize client, QMargins frame);

// The frame the window manager will put around `window`, asked of it before the window is mapped
// (the window is created for that, and its hints name its decorations). Nothing where the platform
// cannot say in advance: no window manager, one that does not answer such questions, or no X11 at
// all.
std::optional<QMargins> PredictedFrame(QWidget& window);
