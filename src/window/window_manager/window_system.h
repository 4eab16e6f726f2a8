// SPDX-License-Identifier: MIT
#pragma once

#include "window/window_manager/held_commits.h"

#include <QEventLoop>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class ChoresDuringDelay;
class DecoratedToplevel;
class QWidget;
class WaylandClient;
struct xcb_connection_t;

// The window's dealings with the window system it is shown on, for as long as it is open:
// - Every pump of Qt's is followed by our own dispatch, and the program ends when the display has
//   gone: Qt may only have asked an event loop to quit, which this program never runs.
// - On Wayland, our own queue on Qt's connection: the window answers its compositor during every
//   frame's delay (its chores), tells it its one size and title bar, and holds back its surface's
//   commits while weston configures it full screen at 0 × 0.
// - On X11, the window keeps its one size, but where the window manager maximises it or makes it
//   full screen.
class WindowSystem final : public QObject {
    Q_OBJECT

public:
    // The window's picture area, as the pumps see it.
    class Area {
    public:
        // Its frames may be shown over our own Wayland connection.
        virtual void UseWayland(std::shared_ptr<WaylandClient> wayland) = 0;
        // Its input waits while the window serves its chores, and reaches the animation after.
        virtual void HoldInput(bool hold) = 0;
        virtual void DeliverHeldInput() = 0;
        // Waits until the picture shown last is on the screen.
        virtual void FinishShowing() = 0;

    protected:
        ~Area() = default;
    };

    // Who draws the window's title bar: the window system (an X11 window manager), or the window
    // itself (on Wayland, where the compositor may draw none, or one that cuts the title).
    enum class TitleBarBy { window_system, window };
    static TitleBarBy TitleBarOfThePlatform();
    // The same for the platform plugin named so.
    static TitleBarBy TitleBarFor(QStringView platform);

    // The compositor says who draws the title bar: true for itself.
    using BarByCompositor = std::function<void(bool)>;
    // The window's states changed as the compositor configured them: lay it out again.
    using StatesChanged = std::function<void()>;

    WindowSystem(QWidget& window, Area& area, ChoresDuringDelay& delay);
    ~WindowSystem() override;

    // Shows the window at its one size. Where it draws its own title bar, connects our own queue
    // to the compositor and serves the chores from then on.
    void Show(TitleBarBy title_bar, QSize one_size, BarByCompositor bar_by_compositor,
        StatesChanged states_changed);

    // One of Qt's pumps, then our own dispatch.
    void Pump(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // The animation's pump: the input that waited through the chores first, then whatever is
    // pending, and the picture shown last on the screen.
    void PumpForAnimation();

    // Whether the window's surface may not be committed now.
    bool HoldingCommits() const { return m_held_commits.Holding(); }
    // What the compositor is told of the window's size and title bar; none but on Wayland.
    DecoratedToplevel* decorated() { return m_decorated.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectToCompositor(QSize one_size, BarByCompositor bar_by_compositor);
    void KeepOneSize(QSize one_size);
    void ServeChores();
    // Runs our callbacks for what the compositor sent; ends the program if the display has gone.
    void DispatchDisplaysEvents();
    [[noreturn]] void EndWithoutTheDisplay();

    QWidget& m_window;
    Area& m_area;
    ChoresDuringDelay& m_delay;
    StatesChanged m_states_changed;
    HeldCommits m_held_commits;
    // Qt's connection to the X server; none elsewhere.
    xcb_connection_t* m_x11 = nullptr;
    // Our own queue on Qt's connection to the Wayland compositor; none elsewhere.
    std::shared_ptr<WaylandClient> m_wayland;
    std::unique_ptr<DecoratedToplevel> m_decorated;
    // On X11: the size the window keeps while it is neither maximised nor full screen.
    QSize m_one_size;
};
