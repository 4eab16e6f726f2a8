// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The window's title, in both front ends. The runs of spaces spread its three texts across the
// wide title bar.
inline std::string WindowTitle()
{
    return std::string(36, ' ') + "Zaveth Engine" + std::string(48, ' ')
        + "Use:  SpaceBar / * , . + - mouse" + std::string(31, ' ') + "ESC to Quit";
}
