// SPDX-License-Identifier: MIT
#include "anim/morvane_zaveth.h"

namespace anim {

namespace {

    // The delay count of mouse-stepping mode, and how strongly the pointer's X × Y sets the delay.
    constexpr float mouse_stepping_delay = 10000;
    constexpr double speed_factor = 70;

} // namespace

void Morvane_Zaveth::KeyPress(std::uint16_t code)
{
    if (code == escape)
        m_window.EndProgram();
    // The character, not the key that produced it, decides: "+" from the keypad and from the main
    // keyboard act alike, and letters are compared case-sensitively.
    switch (code) {
    case u'-':
        n = -1;
        break;
    case u'+':
    case u',':
        n = 3;
        break;
    case u'/':
        n = -2;
        break;
    case u'*':
    case u' ':
    case u'.':
        n = 2;
        break;
    default:
        break;
    }
}

void Morvane_Zaveth::MouseMove(float x, float y)
{
    if (nm == 0) {
        // The product is formed in double precision and rounded once, when it is stored in the
        // single-precision k; rounding X × 70 first would give a slightly different delay.
        k = static_cast<float>(static_cast<double>(x) * speed_factor * static_cast<double>(y));
        return;
    }
    k = mouse_stepping_delay;
    // Down, or along the same height, steps forwards; up steps backwards.
    n = y >= yyy ? 2 : -2;
    yyy = y;
}

// Switching mouse-stepping on saves the motion; switching it off restores exactly what was saved,
// a command not yet acted on included. k is not saved: it keeps the value of the last move.
void Morvane_Zaveth::Click()
{
    if (nm == 0) {
        n1 = n;
        mm1 = mm;
        m1 = m;
    }
    nm = static_cast<std::int16_t>((nm + 1) % 2);
    if (nm == 0) {
        n = n1;
        mm = mm1;
        m = m1;
    }
}

void Morvane_Zaveth::DblClick()
{
    m_window.EndProgram();
}

} // namespace anim
