// SPDX-License-Identifier: MIT
#pragma once

#include <Qt>

class QWindow;

// Whether a Wayland window holds back its own surface's commits after its compositor's last
// configure. Weston un-maximises a window that is also full screen by configuring it full screen
// at 0 × 0, a size no window can meet, and ends the connection of one that commits any size then:
// the window commits nothing until a configure of other states, while its frames go on.
class HeldCommits {
public:
    // Follows the states the compositor configured last; whether holding changed.
    bool Follow(QWindow const& window, Qt::WindowStates now);
    bool Holding() const { return m_holding; }

private:
    Qt::WindowStates m_configured_states;
    bool m_holding = false;
};
