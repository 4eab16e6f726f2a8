// SPDX-License-Identifier: MIT
#include "window/window_manager/window_system.h"

#include "base/end_now.h"
#include "connections/wayland_client.h"
#include "connections/x11_connection.h"
#include "window/window_manager/chores_during_delay.h"
#include "window/window_manager/decorated_toplevel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

WindowSystem::TitleBarBy WindowSystem::TitleBarOfThePlatform()
{
    return TitleBarFor(QGuiApplication::platformName());
}

WindowSystem::TitleBarBy WindowSystem::TitleBarFor(QStringView platform)
{
    return IsWaylandPlatform(platform) ? TitleBarBy::window : TitleBarBy::window_system;
}

WindowSystem::WindowSystem(QWidget& window, Area& area, ChoresDuringDelay& delay)
    : m_window(window)
    , m_area(area)
    , m_delay(delay)
{
}

WindowSystem::~WindowSystem() = default;

void WindowSystem::Show(TitleBarBy title_bar, QSize one_size, BarByCompositor bar_by_compositor,
    StatesChanged states_changed)
{
    m_states_changed = std::move(states_changed);
    m_x11 = X11Connection();
    if (title_bar == TitleBarBy::window) {
        m_window.show();
        ConnectToCompositor(one_size, std::move(bar_by_compositor));
    } else {
        KeepOneSize(one_size);
        m_window.show();
    }
    // The requests that show the window go out now, not when Qt next looks for events.
    SendRequests();
}

// Our own queue on Qt's connection: the frames' surface, what the window tells the compositor, and
// its answers share it. From now on the window answers the compositor during every delay.
void WindowSystem::ConnectToCompositor(QSize one_size, BarByCompositor bar_by_compositor)
{
    m_wayland = WaylandClient::Connect();
    if (!m_wayland)
        return;
    m_window.windowHandle()->installEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
    m_area.UseWayland(m_wayland);
    m_decorated = DecoratedToplevel::For(*m_window.windowHandle(), m_wayland, one_size,
        [bar_by_compositor = std::move(bar_by_compositor)](DecoratedToplevel::BarBy bar) {
            bar_by_compositor(bar == DecoratedToplevel::BarBy::compositor);
        });
    m_delay.Serve([this] { ServeChores(); });
}

// The window has one size, but a window manager may still maximise it or make it full screen: the
// window then lets go of its size and fills what it is given; once back to normal it takes its one
// size again.
void WindowSystem::KeepOneSize(QSize one_size)
{
    m_one_size = one_size;
    // The window's handle, which reports its states, exists from its native window on.
    m_window.winId();
    connect(
        m_window.windowHandle(), &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen)
                m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        });
    m_window.installEventFilter(this);
}

// The window's own chores: the compositor's configures and close, a drag of the title bar, a
// repaint. The animation's input waits for the pump at the delay's end.
void WindowSystem::ServeChores()
{
    m_area.HoldInput(true);
    // Qt's GLib event dispatcher delivers the window system's queued events (a press on the bar,
    // a configure) only after a fresh wake-up, which an earlier pump may have used up.
    QCoreApplication::eventDispatcher()->wakeUp();
    Pump();
    m_area.HoldInput(false);
    m_area.FinishShowing();
}

void WindowSystem::Pump(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    DispatchDisplaysEvents();
}

// Each pass ends with its frame on screen. After a delay of any length the server has long
// done the copy, and this waits for nothing.
void WindowSystem::PumpForAnimation()
{
    if (m_delay.TakeServed()) {
        // The chores' pumps have used up the event dispatcher's wake-up: without a fresh one,
        // input that came since the last of them would wait for the next frame's pump.
        QCoreApplication::eventDispatcher()->wakeUp();
        m_area.DeliverHeldInput();
    }
    Pump();
    m_area.FinishShowing();
}

// Looked at after each of Qt's pumps, where Qt may only have asked an event loop to quit (on X11
// from Qt 6.11), which this program never runs. Our dispatch fails exactly when the Wayland
// connection has.
void WindowSystem::DispatchDisplaysEvents()
{
    if ((m_wayland && !m_wayland->DispatchArrived()) || (m_x11 && xcb_connection_has_error(m_x11)))
        EndWithoutTheDisplay();
}

void WindowSystem::EndWithoutTheDisplay()
{
    EndNow(EXIT_FAILURE,
        m_x11 ? "the X11 connection broke: the X server has gone"
              : "the Wayland connection broke: the compositor has gone");
}

// While commits are held back, the repaints that would commit the window's surface wait: the
// window system's exposes and the updates Qt requests.
bool WindowSystem::eventFilter(QObject* watched, QEvent* event)
{
    // On X11, only the platform's report that the window is normal again counts: a request to be
    // normal comes before the window manager has made it so.
    if (!m_wayland) {
        if (watched == &m_window && event->type() == QEvent::WindowStateChange
            && !(m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_window.setFixedSize(m_one_size);
        return false;
    }
    // On Wayland, before any event inside a pump is delivered: Qt's own answer to a broken
    // connection, an event too, ends the process with a status of its own (255 from Qt 6.5).
    if (m_wayland->Broken())
        EndWithoutTheDisplay();
    QWindow* const handle = m_window.windowHandle();
    // The window's own states, as the compositor configured them: the widget hears of a change
    // only where its own state changes, which full screen over maximised, or maximised under
    // full screen, does not.
    if (watched == handle && event->type() == QEvent::WindowStateChange) {
        // What was held back is painted once the hold ends.
        if (m_held_commits.Follow(*handle, handle->windowStates()) && !m_held_commits.Holding())
            m_window.update();
        m_states_changed();
    }
    bool const repaint
        = (watched == handle
              && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest))
        || (watched == &m_window && event->type() == QEvent::UpdateRequest);
    return m_held_commits.Holding() && repaint;
}
