// SPDX-License-Identifier: MIT
#pragma once

#include "anim/morvane_zaveth.h"
#include "anim/step_counter.h"
#include "base/sizes.h"
#include "window/chores_during_delay.h"
#include "window/window_manager/held_commits.h"
#include "window/window_placement.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

class DecoratedToplevel;
class DesktopTitleBarColours;
class ImageHolder;
class PictureArea;
class TitleBar;
class WaylandClient;
struct xcb_connection_t;

// The program's one window, Morvane_Zaveth. It binds the animation to Qt: it holds the pictures,
// shows them, pumps events and ends the program when the animation asks, and hands the
// activation and the input of its picture area to the animation's handlers.
class MainWindow final : public QWidget, private anim::Window {
    Q_OBJECT

public:
    static constexpr QSize client_size { sizes::window_width, sizes::window_height };
    static const QString title;
    // How often the window asks again to be activated while it waits for its first activation.
    static constexpr std::chrono::milliseconds activation_request_interval { 100 };

    // Who draws the window's title bar: the window system (an X11 window manager), or the window
    // itself (on Wayland, where the compositor may draw none, or one that cuts the title).
    enum class TitleBarBy { window_system, window };
    static TitleBarBy TitleBarOfThePlatform();
    // The same for the platform plugin named so.
    static TitleBarBy TitleBarFor(QStringView platform);

    // `frames` gives the picture of holder j, j = 1..18; `counter` spends the frame delay's steps.
    MainWindow(std::function<QImage(int j)> const& frames, anim::StepCounter& counter,
        TitleBarBy title_bar = TitleBarOfThePlatform());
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const anim::Picture& PictureOfImage(int j) override;
    void ShowPicture(const anim::Picture& picture) override;
    void PumpEvents() override;
    [[noreturn]] void EndProgram() override;

    void KeepTheOneSize();
    void ShowFirstPicture();
    // On Wayland: our own connection, and the chores served during each delay.
    void ConnectToCompositor();
    void ServeChores();
    // Runs our callbacks for what the compositor sent; ends the program if the display has gone.
    void DispatchDisplaysEvents();
    [[noreturn]] void EndWithoutTheDisplay();
    // The compositor draws the window's title bar itself, or hands it back to the window.
    void UseBarOf(bool compositor);
    // Where the title bar and the picture go in the window's present state and size.
    void LayOut();

    // Whether the window holds back its surface's commits (its repaints). First of the fields: the
    // window hears events (its children's arrival) while the others are still being made.
    HeldCommits m_held_commits;
    ChoresDuringDelay m_delay;
    anim::Morvane_Zaveth m_zaveth;
    PictureArea* m_picture_area;
    TitleBar* m_title_bar = nullptr;
    // The desktop's colours for it, followed while the window is open.
    DesktopTitleBarColours* m_bar_colours = nullptr;
    // The compositor draws the title bar itself: ours stays hidden.
    bool m_bar_by_compositor = false;
    // Qt's connection to the X server; none elsewhere.
    xcb_connection_t* m_x11 = nullptr;
    // Our own queue on Qt's connection to the Wayland compositor; none elsewhere.
    std::shared_ptr<WaylandClient> m_wayland;
    // What the compositor is told of the window's size and title bar, for as long as it is open.
    std::unique_ptr<DecoratedToplevel> m_decorated;
    std::array<ImageHolder*, anim::Morvane_Zaveth::frame_count> m_images {};
    bool m_activated = false;
    CentredPlacement m_placement;
};
