// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

// The frame the window manager will put around `window`, asked of it before the window is mapped
// (the window is created for that, and its hints name its decorations). Nothing where the platform
// cannot say in advance: no window manager, one that does not answer such questions, or no X11 at
// all.
std::optional<QMargins> PredictedFrame(QWidget& window);
