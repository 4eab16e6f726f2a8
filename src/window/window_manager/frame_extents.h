// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <functional>
#include <optional>

class QWidget;

// The frame the window manager will put around `window`, asked of it before the window is mapped
// (the window is created for that, and its hints name its decorations). Nothing where the platform
// cannot say in advance: no window manager, one that does not answer such questions, or no X11 at
// all. The window waits for the answer before it is shown; `meanwhile` runs while the window
// manager works it out, and runs also where nothing can be asked.
std::optional<QMargins> PredictedFrame(QWidget& window, std::function<void()> const& meanwhile);
