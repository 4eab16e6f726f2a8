// SPDX-License-Identifier: MIT
#include "window/window_placement.h"

#include "window/window_manager/frame_extents.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QPoint CentredClientPosition(QRect available, QSize client, QMargins frame)
{
    QRect outer(QPoint(), client.grownBy(frame));
    // An odd leftover pixel goes to the right and bottom.
    outer.moveTopLeft(QPoint(available.left() + (available.width() - outer.width()) / 2,
        available.top() + (available.height() - outer.height()) / 2));
    // Too wide or too tall: keep the frame's right and bottom on the area while it fits, and its
    // left and top in any case.
    outer.moveLeft(
        std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width())));
    outer.moveTop(
        std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height())));
    return outer.topLeft() + QPoint(frame.left(), frame.top());
}

void CentredPlacement::PlaceBeforeShowing(
    QWidget& window, QSize size, std::function<void()> const& meanwhile)
{
    // The pointer's screen is a round trip to the server, made while the window manager works.
    QScreen* screen = nullptr;
    auto const frame = PredictedFrame(window, [&screen, &meanwhile] {
        meanwhile();
        screen = QGuiApplication::screenAt(QCursor::pos());
    });
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_available = screen->availableGeometry();
    m_expected_frame = frame.value_or(QMargins());
    Place(window, size);
}

void CentredPlacement::CentreInItsFrame(QWidget& window, QSize size)
{
    if (m_available.isEmpty() || !window.windowHandle())
        return;
    QMargins const frame = window.windowHandle()->frameMargins();
    if (frame == m_expected_frame)
        return;
    m_expected_frame = frame;
    Place(window, size);
}

void CentredPlacement::Place(QWidget& window, QSize size) const
{
    window.setGeometry(QRect(CentredClientPosition(m_available, size, m_expected_frame), size));
}
