// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The program's icon, a small drawing of a window with a title bar. The window carries three
// images: 32 × 32 in black and white, 32 × 32 and 16 × 16 in 16 colours. The desktop theme's
// icons come from the same drawing at any size, each edge on a whole pixel, and as SVG.
QImage WindowIconImage(int size, int colours);
QIcon WindowIcon();
QString WindowIconSvg();
