#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, a small drawing of a window with a title bar, in the three images desktops
// pick from: 32 × 32 in black and white, 32 × 32 and 16 × 16 in 16 colours.
QImage WindowIconImage(int size, int colours);
QIcon WindowIcon();
