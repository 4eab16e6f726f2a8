// SPDX-License-Identifier: MIT
#pragma once

#include "tests/session/x_session.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

// The Wayland compositors people run: GNOME's (mutter), KDE's (KWin), sway, weston, and labwc
// (Raspberry Pi OS's desktop).
enum class Compositor { weston, mutter, sway, kwin, labwc };
std::string Name(Compositor compositor);
// Why the tests cannot run the compositor nested here, or nothing where they can. labwc came with
// Debian 13; mutter from 49 on has no nested mode and runs headless, shown in its development
// kit's window, which needs its viewer and PipeWire installed. The others are always wanted. Its
// runs are left out where it cannot, and a skipped test names it with the reason.
std::optional<std::string> WhyNotTried(Compositor compositor);

// What each compositor does with a window of one size, asked as its user would ask.
// Whether it lets the window take the state: GNOME's refuses both, KDE's maximising.
enum class State { maximised, full_screen };
constexpr bool Grants(Compositor compositor, State state)
{
    return compositor == Compositor::weston || compositor == Compositor::sway
        || compositor == Compositor::labwc
        || (compositor == Compositor::kwin && state == State::full_screen);
}
// Whether it minimises: weston, sway and labwc have no key for it.
constexpr bool CanMinimise(Compositor compositor)
{
    return compositor == Compositor::mutter || compositor == Compositor::kwin;
}
// Whether it has a close of its own: weston has none (labwc's is its Alt+F4).
constexpr bool CanClose(Compositor compositor)
{
    return compositor != Compositor::weston;
}
// Whether a right-click on the window's bar opens the desktop's menu of the window: KDE's. GNOME's
// is gnome-shell's, which mutter nested alone does not have.
constexpr bool HasWindowMenu(Compositor compositor)
{
    return compositor == Compositor::kwin;
}

// A real Wayland compositor whose output is a window at the top left of a private Xvfb, so that
// xdotool's pointer and keys there are the compositor's seat, and its screen can be read back.
// (mutter from 49 on: a headless mutter whose monitor its development kit's window shows there,
// handing it the pointer and keys.)
// Programs run in it as its native Wayland clients. Everything it started ends with this object,
// and its runtime folder goes.
class NestedCompositor {
public:
    // sway can have more than one output, each a window of the Xvfb, side by side from the left.
    explicit NestedCompositor(Compositor compositor, int scale = 1, int outputs = 1);
    ~NestedCompositor();
    NestedCompositor(NestedCompositor const&) = delete;
    NestedCompositor& operator=(NestedCompositor const&) = delete;

    Compositor compositor() const { return m_compositor; }
    // The output's size in X pixels; with several outputs, the size of all of them together.
    QSize output() const { return m_output; }
    int scale() const { return m_scale; }

    // The environment and command line that make `argv` the compositor's Wayland client, run as
    // the compositor's user (sway refuses to run as root, and its clients run as its user).
    std::map<std::string, std::string> ClientEnvironment() const;
    std::vector<std::string> ClientCommand(std::string const& program) const;

    // The compositor's own ways of changing the focused window, as its user would use them: key
    // bindings, or its command or session bus where it binds no key. Each toggles.
    void ToggleMaximised();
    void ToggleFullScreen();
    void Minimise();
    // Brings the minimised window back, as its user would: KWin's and mutter's switch to the next
    // window, which with one window is that one.
    void Unminimise();
    // KWin's keeping the focused window above the others, toggled.
    void ToggleKeptAbove();
    // GNOME's switch to the workspace below or above the one shown, with its keys.
    void WorkspaceBelow();
    void WorkspaceAbove();
    // sway's output scale, changed while it runs; what the output must show follows it.
    void SetScale(int scale);
    // The picture's pixels are to show as blocks of `scale` × `scale` of the output's (the
    // program's own scale factor on top of the output's).
    void ExpectPictureAtScale(int scale);
    // Runs one of sway's own commands, as swaymsg does.
    void Swaymsg(std::string const& command);
    void Close();

    // Ends the compositor at once, as a crash would: its clients' connections break.
    void Kill();
    // Stops the compositor as a compositor too busy to read would (SIGSTOP), and lets it go on.
    void Freeze();
    void Thaw();

    // The output as shown.
    QImage Screen();
    // Where the picture area's one-pixel frame has its top-left corner on the output: the start
    // of a row of 951 (times the scale) pixels of the frame's colour.
    std::optional<QPoint> FindPictureArea();
    // Waits until the picture area of `program` is on the output, and returns where; nothing if
    // it never comes or the program ends first.
    std::optional<QPoint> WaitForPictureArea(Process& program);
    // The slot whose frame the picture area at `area` shows, or -1, leaving out the rows where
    // the pointer may be drawn and the place where it was put last.
    int ShownSlot(QPoint area);
    // Moves the pointer to `at` on the output, coming from outside, where the compositor takes
    // its entry as the pointer's place; then it stays inside, where the keys go. It ends with a
    // move of one pixel, which a window under it hears as the pointer's move. Nested mutter tells
    // a window only of the pointer's entry into it, and keeps a window's pointer while the
    // pointer is off its output: a pointer on a window already must leave it first (RestPointer)
    // for a new place on it to count there.
    void PointerTo(QPoint at);
    void ClickAt(QPoint at, int times = 1);
    // The rows at a window's top that the pointer does not reach: a headless mutter (51) hands a
    // press on a window's top row to what lies below the window, where a nested one gives it to
    // the window.
    int RowsOutOfReachAtTop() const;

    XSession x;

    // The address of mutter's or KWin's private session bus, where the desktop's services live.
    std::map<std::string, std::string> SessionBus() const;
    // The configuration folder (XDG_CONFIG_HOME) of the compositor's session, in the runtime
    // folder beside its HOME: the user's own settings never reach a nested compositor.
    std::filesystem::path ConfigHome() const { return m_runtime / "config"; }
    // Waits until `done`, looking every few milliseconds; whether it came within `timeout`.
    static bool WaitFor(std::function<bool()> const& done, std::chrono::seconds timeout);

private:
    void StartWeston();
    void StartMutter();
    void StartSway();
    void StartKWin();
    void StartLabwc();
    // The environment every compositor starts in: the private X server, its runtime folder, and a
    // HOME and XDG_CONFIG_HOME of its own.
    std::map<std::string, std::string> CompositorEnvironment() const;
    // wlroots' X11 back end opens its output's window at a size of its own: it is made the size
    // the tests want, and the output follows it.
    void SizeOutputWindow();
    void ScaleOutput();
    void WaitForSocket();
    // Where mutter runs headless, its monitor is shown in its development kit's window.
    void ShowDevkitMonitor();
    void ScaleDevkitMonitor();
    void LayOutputsSideBySide();
    // A command the compositor's user runs.
    std::vector<std::string> AsUser(std::vector<std::string> argv) const;
    std::string SessionBusConfig() const;
    void KWinShortcut(std::string const& name);

    Compositor m_compositor;
    int m_scale;
    int m_outputs;
    QSize m_output;
    std::filesystem::path m_runtime;
    std::string m_socket;
    // Who the compositor and its clients run as, when not as us.
    std::optional<std::pair<unsigned, unsigned>> m_user;
    std::optional<Process> m_process;
    // Where PointerTo put the pointer last.
    QPoint m_pointer { -1000, -1000 };
    // The part of each frame that ShownSlot compares, as the screen must show it.
    std::vector<QImage> m_expected;
};

} // namespace xtest
