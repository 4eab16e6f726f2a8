// SPDX-License-Identifier: MIT
#include "window/window_manager/held_commits.h"

#include <QScreen>
#include <QWindow>

// Such a configure takes maximised away and leaves full screen; weston decides its next request on
// the states last committed, still both, so un-maximising again brings the same configure and the
// hold lasts through it. Qt takes the size of every full-screen configure that gives one, the
// output's: full screen at any other size is one whose configure gave none.
bool HeldCommits::Follow(QWindow const& window, Qt::WindowStates now)
{
    Qt::WindowStates const both = Qt::WindowMaximized | Qt::WindowFullScreen;
    bool const only_full_screen = (now & both) == Qt::WindowFullScreen;
    // The window's geometry is Qt's platform window's, set before the states are told.
    bool const sizeless
        = window.screen() && window.geometry().size() != window.screen()->geometry().size();
    bool const unmeetable
        = only_full_screen && (m_holding || (m_configured_states & both) == both || sizeless);
    m_configured_states = now;
    if (unmeetable == m_holding)
        return false;
    m_holding = unmeetable;
    return true;
}
