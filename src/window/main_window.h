// SPDX-License-Identifier: MIT
#pragma once

#include "anim/morvane_zaveth.h"
#include "anim/step_counter.h"
#include "base/sizes.h"
#include "window/window_manager/chores_during_delay.h"
#include "window/window_manager/window_system.h"
#include "window/window_placement.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>

class DesktopTitleBarColours;
class ImageHolder;
class PictureArea;
class TitleBar;

// The program's one window, Morvane_Zaveth. It binds the animation to Qt: it holds the pictures,
// shows them, pumps events and ends the program when the animation asks, and hands the
// activation and the input of its picture area to the animation's handlers. It lays out its
// title bar and picture area; its dealings with the window system are its WindowSystem's.
class MainWindow final : public QWidget, private anim::Window {
    Q_OBJECT

public:
    static constexpr QSize client_size { sizes::window_width, sizes::window_height };
    static const QString title;
    // How often the window asks again to be activated while it waits for its first activation.
    static constexpr std::chrono::milliseconds activation_request_interval { 100 };

    using TitleBarBy = WindowSystem::TitleBarBy;

    // `frames` gives the picture of holder j, j = 1..18; `counter` spends the frame delay's steps.
    MainWindow(std::function<QImage(int j)> const& frames, anim::StepCounter& counter,
        TitleBarBy title_bar = WindowSystem::TitleBarOfThePlatform());
    ~MainWindow() override;

    // Shows the window centred on the screen the pointer is on, and asks to make it active.
    void ShowCentred();

    // Waits, pumping events, until the window has been activated for the first time.
    void WaitForFirstActivation();
    bool HasBeenActivated() const { return m_activated; }

    // Runs the animation's activation handler; it does not return.
    void RunAnimation() { m_zaveth.Activate(); }

    anim::Morvane_Zaveth& zaveth() { return m_zaveth; }
    PictureArea& pictureArea() { return *m_picture_area; }
    // The window's own title bar; none where the window system draws it.
    TitleBar* titleBar() { return m_title_bar; }
    // The window's one size: the picture area's visible part, and the window's own title bar.
    QSize OneSize() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const anim::Picture& PictureOfImage(int j) override;
    void ShowPicture(const anim::Picture& picture) override;
    void PumpEvents() override;
    [[noreturn]] void EndProgram() override;

    void ShowFirstPicture();
    // The compositor draws the window's title bar itself, or hands it back to the window.
    void UseBarOf(bool compositor);
    // Where the title bar and the picture go in the window's present state and size.
    void LayOut();

    ChoresDuringDelay m_delay;
    anim::Morvane_Zaveth m_zaveth;
    PictureArea* m_picture_area;
    WindowSystem m_window_system;
    TitleBar* m_title_bar = nullptr;
    // The desktop's colours for it, followed while the window is open.
    DesktopTitleBarColours* m_bar_colours = nullptr;
    // The compositor draws the title bar itself: ours stays hidden.
    bool m_bar_by_compositor = false;
    std::array<ImageHolder*, anim::Morvane_Zaveth::frame_count> m_images {};
    bool m_activated = false;
    CentredPlacement m_placement;
};
