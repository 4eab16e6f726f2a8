// SPDX-License-Identifier: MIT
#pragma once

#include "window/window_manager/title_bar_colours.h"

#include <QWidget>

// The window's title bar where the window system draws none that fits it: on Wayland, where a
// compositor may draw no bar at all (GNOME's), or one that cuts the title short. It shows the
// whole title, in one line across the window's width, in the desktop's colours for an active or
// an inactive window, and no buttons. Dragging it moves the window; a right-click asks for the
// window system's menu of the window.
class TitleBar final : public QWidget {
    Q_OBJECT

public:
    TitleBar(QString title, QWidget* window);

    // The room the title has, between the bar's margins.
    QRect TitleRect() const;
    // Paints the bar in these colours from now on.
    void SetColours(TitleBarColours colours);
    TitleBarColours const& colours() const { return m_colours; }

signals:
    // A press of the left button: the window is to move with the pointer.
    void moveWanted();
    // A right-click at `at`, in the window's coordinates.
    void windowMenuWanted(QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The desktop's font for window titles, made smaller if the whole title would not fit.
    void FitTitle();

    QString m_title;
    TitleBarColours m_colours;
};
