// SPDX-License-Identifier: MIT
#pragma once

#include "anim/shown_picture.h"
#include "base/sizes.h"
#include "window/window_manager/window_system.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class FrameDisplay;
class WaylandClient;

namespace anim {
class Morvane_Zaveth;
class Picture;
} // namespace anim

// Picture1: the area that shows the current frame and turns every input into a call of the
// animation's handlers, in its own coordinate scale. It holds no state of the animation.
class PictureArea final : public QWidget, public WindowSystem::Area {
    Q_OBJECT

public:
    static constexpr int border_width = sizes::picture_border;
    static constexpr QSize outer_size { sizes::area_width, sizes::area_height };
    static constexpr QSize inner_size { sizes::area_inner_width, sizes::area_inner_height };

    PictureArea(anim::Morvane_Zaveth& zaveth, QWidget* parent);
    ~PictureArea() override;

    // The window's own connection to the Wayland compositor, where it has one: the frames may be
    // shown over it.
    void UseWayland(std::shared_ptr<WaylandClient> wayland) override
    {
        m_wayland = std::move(wayland);
    }

    // Makes a picture ready to be shown, once for each picture, at start-up. The first picture
    // taken chooses the way of showing them, once the window exists on the display.
    void Take(const anim::Picture& picture);
    // Shows a picture taken before.
    void ShowPicture(const anim::Picture& picture);
    // Waits until the picture shown last is on the screen.
    void FinishShowing() override;
    const FrameDisplay* display() const { return m_display.get(); }

    // While held, the animation's input (keys, moves, clicks over the picture) waits in order
    // instead of reaching its handlers: the window serves its own chores during a frame's delay,
    // and the animation's input still acts at the delay's end.
    void HoldInput(bool hold) override { m_holding = hold; }
    // Hands the input that waited to the handlers, in the order it came.
    void DeliverHeldInput() override;
    const anim::Picture* shown() const { return m_shown.get(); }

    // Where a widget position lies in the area's own units.
    static QPointF ToUserScale(QPointF position);
    // Whether a widget position lies on the picture itself, inside the one-pixel border.
    static bool IsInside(QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    // Whether a widget position lies on the part of the area inside the window.
    bool IsVisible(QPointF position) const;
    // Where a picture goes: unscaled, at the inner top-left corner.
    static QRect PictureRect(const anim::Picture& picture);
    // Runs one call of the animation's handlers now, or when the held input is delivered.
    void Deliver(std::function<void()> input);
    // Where the chosen way could not hold the frames: Qt paints them, all taken again.
    void PaintInstead();

    anim::Morvane_Zaveth& m_zaveth;
    std::shared_ptr<WaylandClient> m_wayland;
    std::unique_ptr<FrameDisplay> m_display;
    // Every picture taken, for a way of showing chosen later.
    std::vector<const anim::Picture*> m_taken;
    anim::ShownPicture m_shown;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    bool m_left_pressed = false;
    // A button went down inside and is still held: its moves count wherever the pointer goes.
    bool m_dragging_from_inside = false;
};
