// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

class QScreen;

// Why `screen` cannot show the frames, or nothing when it can. Qt paints on screens of 16 bits a
// pixel or more; on an 8-bit screen, whose 256 colours come from a colour map, every paint fails
// and the window would stay black without a word.
std::optional<QString> WhyFramesCannotBeShown(QScreen const& screen);
