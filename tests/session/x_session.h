// SPDX-License-Identifier: MIT
#pragma once

#include "tests/session/process.h"

#include <QImage>
#include <QRect>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Real processes on a real X server for the window tests: a private Xvfb with openbox as window
// manager, the program under test, and xdotool to type and click like a user. Every wait here is
// bounded. Xlib stays inside x_session.cpp: its macros (KeyPress, None, Status, ...) would clash
// with the program's own names.
namespace xtest {

// The window managers the tests run under: each decorates differently (openbox a thin frame,
// metacity a tall title bar, icewm a wide border and a taskbar that takes part of the screen).
enum class WindowManager { none, openbox, metacity, icewm };
std::string Name(WindowManager window_manager);

class XSession {
public:
    static constexpr QSize screen_size { 1280, 1024 };

    // `server_options` go to Xvfb, such as {"-extension", "MIT-SHM"} to turn an extension off.
    // `depth` is the screen's bits a pixel: 24 as most desktops have, or 8, 16, 30.
    explicit XSession(WindowManager window_manager = WindowManager::openbox,
        QSize screen = screen_size, std::vector<std::string> const& server_options = {},
        int depth = 24);
    ~XSession();
    XSession(XSession const&) = delete;
    XSession& operator=(XSession const&) = delete;

    std::map<std::string, std::string> Environment() const;
    // The X server's resident memory in KiB.
    long ServerResidentKiB() const;

    // The top-level client window whose title is `title`, once it is mapped; with `pid`, only one
    // of that process (a window of a program that has just ended can outlive it briefly).
    std::optional<unsigned long> FindWindow(std::string const& title,
        std::chrono::milliseconds timeout = std::chrono::seconds(10), pid_t pid = 0);
    // The screen's root window: grabbed, the whole screen as shown.
    unsigned long Root();
    // Whether the window is mapped and all its ancestors too: on screen unless covered.
    bool Viewable(unsigned long window);
    // The window's inside in root coordinates.
    QRect ClientGeometry(unsigned long window);
    // The window as the user sees it, in root coordinates: its inside and the frame its window
    // manager says it put round it (_NET_FRAME_EXTENTS), or the inside alone when there is none.
    QRect FrameGeometry(unsigned long window);
    // The part of the screen that panels leave to windows (_NET_WORKAREA), or the whole screen.
    QRect WorkArea();
    // The window's pixels inside `area` (window coordinates) as the server has them, each channel
    // as many of its top bits as the screen keeps (all 8 on a 24-bit screen).
    QImage Grab(unsigned long window, QRect area);
    // `picture` as this screen can show it: each channel cut to the bits the screen keeps, as Qt
    // and the server cut them.
    QImage AsOnScreen(QImage const& picture);
    // Holds the server for this session's own connection alone: until the release, the server
    // handles no request of any other client and sends it no reply.
    void HoldServer();
    void ReleaseServer();
    // What the window manager sends for Alt+F4 or a taskbar's close.
    void SendCloseRequest(unsigned long window);
    // Covers the window's inside with a black window of another client for `how_long`, then
    // uncovers it: the X server then asks the window to paint what was covered.
    void Cover(unsigned long window, std::chrono::milliseconds how_long);
    // Gives the root window a background of `colour` and shows it: where a window goes away, the
    // screen then shows that colour again rather than what the window left there.
    void SetRootBackground(QRgb colour);
    // The window that has the keyboard focus.
    unsigned long FocusedWindow();
    // The server's time now, in milliseconds, as it stamps the events it sends: events sent
    // after this call carry this time or a later one.
    unsigned long ServerTime();
    // The time of the last key press or click the window's client has handled, as the client
    // writes it for the window manager (_NET_WM_USER_TIME, on the window or the one it names
    // for that), or 0 where it has written none.
    unsigned long UserTime(unsigned long window);

    // Sets the X resources that desktops publish for their clients (as xrdb does), such as
    // "Xft.dpi:\t192\n".
    void SetResources(std::string const& resources);

    // Ends the X server at once, as a crash would; our own connection is closed first.
    void KillServer();

    // Runs xdotool with `args` on this display and waits for it, and for the server to have
    // delivered the buttons' releases it sent.
    void Xdotool(std::vector<std::string> const& args);
    // Runs xprop for one property of `window`, returns its output.
    std::string Xprop(unsigned long window, std::string const& property);

private:
    // Waits until the server holds no pointer button down.
    void WaitUntilNoButtonIsHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    pid_t m_server_pid = -1;
    std::optional<Process> m_window_manager;
    std::string m_home;
    std::string m_display_name;
    void* m_connection = nullptr;
};

} // namespace xtest
