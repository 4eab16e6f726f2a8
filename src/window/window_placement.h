// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

// Where the window goes at start: the whole window as the user sees it, its window manager's
// frame included, centred on the screen's available area. Where the screen is too small for it,
// the frame's top-left corner stays on that area, so that the title bar's left end and the
// window manager's buttons can be reached.
QPoint CentredClientPosition(QRect available, QSize client, QMargins frame);

// Places one window in the centre, as its user sees it: on the screen the pointer is on, with the
// frame its window manager puts round it.
class CentredPlacement {
public:
    // Before the window is shown: asks its window manager what frame it will have, which puts it
    // in its place at once with no jump once framed, and places it so at `size`. `meanwhile` runs
    // while the window manager works the answer out.
    void PlaceBeforeShowing(QWidget& window, QSize size, std::function<void()> const& meanwhile);
    // Once framed: where the frame differs from the one expected (a window manager that could not
    // tell in advance), the window moves once, so that it is centred as the user sees it.
    void CentreInItsFrame(QWidget& window, QSize size);

private:
    void Place(QWidget& window, QSize size) const;

    // The screen area the window is centred on, and the window manager's frame as far as known.
    QRect m_available;
    QMargins m_expected_frame;
};
