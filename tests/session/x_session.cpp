// SPDX-License-Identifier: MIT
#include "tests/session/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace xtest {

namespace {

    // A window property's items of the given type, as the server holds them; no data when the
    // window has no such property.
    struct Property {
        std::unique_ptr<unsigned char, decltype(&XFree)> data { nullptr, &XFree };
        unsigned long count = 0;
    };

    Property ReadProperty(::Display* x, Window window, Atom name, Atom type, long length)
    {
        Property property;
        Atom actual_type;
        int format;
        unsigned long after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, window, name, 0, length, False, type, &actual_type, &format,
                &property.count, &after, &data)
            == Success)
            property.data.reset(data);
        else
            property.count = 0;
        return property;
    }

    ::Display* Connection(void* connection)
    {
        return static_cast<::Display*>(connection);
    }

} // namespace

std::string Name(WindowManager window_manager)
{
    switch (window_manager) {
    case WindowManager::none:
        return "none";
    case WindowManager::openbox:
        return "openbox";
    case WindowManager::metacity:
        return "metacity";
    case WindowManager::icewm:
        return "icewm";
    }
    return "unknown";
}

namespace {

    std::vector<std::string> WindowManagerCommand(WindowManager window_manager)
    {
        switch (window_manager) {
        case WindowManager::openbox:
            return { "openbox", "--sm-disable" };
        case WindowManager::metacity:
            return { "metacity", "--replace" };
        case WindowManager::icewm:
            // The plain window manager, without the session that would start more programs.
            return { "icewm" };
        case WindowManager::none:
            break;
        }
        return {};
    }

} // namespace

XSession::XSession(WindowManager window_manager, QSize screen,
    std::vector<std::string> const& server_options, int depth)
{
    // Xvfb picks a free display itself and writes its number to the descriptor we give it.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string const size = std::to_string(screen.width()) + "x" + std::to_string(screen.height())
        + "x" + std::to_string(depth);
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The read end goes first: it may itself be descriptor 3.
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 3);
        // The server's own chatter is not the test's business.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> argv { "Xvfb", "-displayfd", "3", "-screen", "0", size,
            "-nolisten", "tcp", "-noreset" };
        argv.insert(argv.end(), server_options.begin(), server_options.end());
        pid_t const pid = Spawn(argv, {}, {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        m_server_pid = pid;
    }
    std::string number;
    pollfd readable { pipe_ends[0], POLLIN, 0 };
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[32];
        ssize_t const got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start");
    m_display_name = ":" + number.substr(0, number.find('\n'));

    // Windows come and go while we look at them; a request about one that has just gone is no
    // fault of ours, and Xlib's default handler would end the whole process for it.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    m_connection = XOpenDisplay(m_display_name.c_str());
    if (!m_connection)
        throw std::runtime_error("cannot connect to " + m_display_name);
    if (window_manager == WindowManager::none)
        return;
    std::string const name = Name(window_manager);
    // Window managers that keep settings look for them under HOME; each session has its own.
    m_home = TempPath("home");
    std::filesystem::create_directories(m_home);
    auto environment = Environment();
    environment["HOME"] = m_home;
    environment["XDG_CONFIG_HOME"] = m_home + "/.config";
    environment["XDG_RUNTIME_DIR"] = m_home;
    m_window_manager.emplace(WindowManagerCommand(window_manager), environment,
        std::vector<std::string> { "DBUS_SESSION_BUS_ADDRESS" });
    // A window manager announces itself on the root window once it manages the screen.
    ::Display* x = Connection(m_connection);
    Atom const check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    bool const ready = WaitFor(
        [&] {
            Property const announced = ReadProperty(x, DefaultRootWindow(x), check, XA_WINDOW, 1);
            return announced.data && announced.count == 1;
        },
        std::chrono::seconds(10));
    if (!ready)
        throw std::runtime_error(name + " did not start");

    // openbox announces itself before it is ready for windows: a window mapped in that moment is
    // never managed and never shown. Ready is when it manages one of ours, mapped afresh until
    // it does.
    Atom const wm_state = XInternAtom(x, "WM_STATE", False);
    auto const managed = [&](Window window) {
        Property const state = ReadProperty(x, window, wm_state, wm_state, 2);
        return state.data && state.count > 0;
    };
    bool managing = false;
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!managing && std::chrono::steady_clock::now() < give_up) {
        Window const probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
        XMapWindow(x, probe);
        managing = WaitFor([&] { return managed(probe); }, std::chrono::milliseconds(200));
        XDestroyWindow(x, probe);
        XSync(x, False);
    }
    if (!managing)
        throw std::runtime_error(name + " does not manage windows");

    // icewm manages windows a moment before its taskbar takes its strip of the screen: a window
    // placed in that moment is centred on the whole screen, and the desktop is not yet the one
    // the tests describe. Ready is when the work area leaves the taskbar out.
    if (window_manager == WindowManager::icewm) {
        bool const taskbar_placed = WaitFor(
            [&] { return WorkArea().height() < screen.height(); }, std::chrono::seconds(10));
        if (!taskbar_placed)
            throw std::runtime_error("icewm's taskbar took no part of the screen");
    }
}

XSession::~XSession()
{
    if (m_connection)
        XCloseDisplay(Connection(m_connection));
    m_window_manager.reset();
    if (!m_home.empty())
        std::filesystem::remove_all(m_home);
    if (m_server_pid > 0) {
        ::kill(m_server_pid, SIGTERM);
        int status;
        if (!WaitFor([&] { return waitpid(m_server_pid, &status, WNOHANG) == m_server_pid; },
                std::chrono::seconds(5))) {
            ::kill(m_server_pid, SIGKILL);
            waitpid(m_server_pid, &status, 0);
        }
    }
}

long XSession::ServerResidentKiB() const
{
    return ResidentKiBOf(m_server_pid);
}

std::map<std::string, std::string> XSession::Environment() const
{
    // No session bus: without one named, a program on an X display has one started for it
    // (D-Bus autolaunch), which outlives the program and the test.
    return { { "DISPLAY", m_display_name },
        { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zaveth-tests-have-no-bus" } };
}

unsigned long XSession::Root()
{
    return DefaultRootWindow(Connection(m_connection));
}

std::optional<unsigned long> XSession::FindWindow(
    std::string const& title, std::chrono::milliseconds timeout, pid_t pid)
{
    ::Display* x = Connection(m_connection);
    Atom const net_wm_pid = XInternAtom(x, "_NET_WM_PID", False);
    auto const owned = [&](Window window) {
        if (pid == 0)
            return true;
        Property const owner = ReadProperty(x, window, net_wm_pid, XA_CARDINAL, 1);
        return owner.data && owner.count == 1
            && *reinterpret_cast<unsigned long*>(owner.data.get())
            == static_cast<unsigned long>(pid);
    };
    Atom const net_wm_name = XInternAtom(x, "_NET_WM_NAME", False);
    Atom const utf8 = XInternAtom(x, "UTF8_STRING", False);
    std::optional<unsigned long> found;
    auto const search = [&](auto const& self, Window window) -> void {
        std::optional<std::string> name;
        if (Property const net_name = ReadProperty(x, window, net_wm_name, utf8, 1024);
            net_name.data) {
            name.emplace(reinterpret_cast<char*>(net_name.data.get()), net_name.count);
        } else if (char* plain = nullptr; XFetchName(x, window, &plain) && plain) {
            // Older clients name their window only in WM_NAME.
            name.emplace(plain);
            XFree(plain);
        }
        XWindowAttributes attributes;
        if (name == title && XGetWindowAttributes(x, window, &attributes)
            && attributes.map_state == IsViewable && owned(window)) {
            found = window;
            return;
        }
        Window root, parent, *children = nullptr;
        unsigned int count_children = 0;
        if (!XQueryTree(x, window, &root, &parent, &children, &count_children))
            return;
        for (unsigned int i = 0; i < count_children && !found; ++i)
            self(self, children[i]);
        if (children)
            XFree(children);
    };
    WaitFor(
        [&] {
            search(search, DefaultRootWindow(x));
            return found.has_value();
        },
        timeout);
    return found;
}

bool XSession::Viewable(unsigned long window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(Connection(m_connection), window, &attributes)
        && attributes.map_state == IsViewable;
}

QRect XSession::ClientGeometry(unsigned long window)
{
    ::Display* x = Connection(m_connection);
    XWindowAttributes attributes;
    XGetWindowAttributes(x, window, &attributes);
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &root_x, &root_y, &child);
    return { root_x, root_y, attributes.width, attributes.height };
}

QRect XSession::FrameGeometry(unsigned long window)
{
    ::Display* x = Connection(m_connection);
    QRect const client = ClientGeometry(window);
    Property const extents
        = ReadProperty(x, window, XInternAtom(x, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 4);
    if (!extents.data || extents.count != 4)
        return client;
    auto const* left_right_top_bottom = reinterpret_cast<long const*>(extents.data.get());
    auto const margin = [&](int i) { return static_cast<int>(left_right_top_bottom[i]); };
    return client.adjusted(-margin(0), -margin(2), margin(1), margin(3));
}

QRect XSession::WorkArea()
{
    ::Display* x = Connection(m_connection);
    Property const area = ReadProperty(
        x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), XA_CARDINAL, 4);
    if (!area.data || area.count < 4) {
        Screen* screen = DefaultScreenOfDisplay(x);
        return { 0, 0, WidthOfScreen(screen), HeightOfScreen(screen) };
    }
    auto const* x_y_width_height = reinterpret_cast<long const*>(area.data.get());
    auto const item = [&](int i) { return static_cast<int>(x_y_width_height[i]); };
    return { item(0), item(1), item(2), item(3) };
}

namespace {

    // Where a channel lies in a pixel value, and how many bits it has.
    struct Channel {
        int shift = 0, bits = 0;
        explicit Channel(unsigned long mask)
        {
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            while (mask & 1) {
                mask >>= 1;
                ++bits;
            }
        }
        // The channel's value in 8 bits: its top 8, or all it has, moved to the top.
        int Of(unsigned long pixel) const
        {
            auto const value = static_cast<int>((pixel >> shift) & ((1ul << bits) - 1));
            return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
        }
        // An 8-bit value cut to the bits this channel keeps.
        int Cut(int value) const { return bits >= 8 ? value : value >> (8 - bits) << (8 - bits); }
    };

    std::array<Channel, 3> Channels(::Display* x)
    {
        Visual const* visual = DefaultVisual(x, DefaultScreen(x));
        return { Channel(visual->red_mask), Channel(visual->green_mask),
            Channel(visual->blue_mask) };
    }

} // namespace

QImage XSession::Grab(unsigned long window, QRect area)
{
    ::Display* x = Connection(m_connection);
    XImage* pixels = XGetImage(x, window, area.x(), area.y(), static_cast<unsigned>(area.width()),
        static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (!pixels)
        return {};
    auto const [red, green, blue] = Channels(x);
    QImage image(area.size(), QImage::Format_RGB32);
    for (int row = 0; row < area.height(); ++row)
        for (int column = 0; column < area.width(); ++column) {
            unsigned long const pixel = XGetPixel(pixels, column, row);
            image.setPixel(column, row, qRgb(red.Of(pixel), green.Of(pixel), blue.Of(pixel)));
        }
    XDestroyImage(pixels);
    return image;
}

void XSession::HoldServer()
{
    ::Display* x = Connection(m_connection);
    XGrabServer(x);
    XSync(x, False);
}

void XSession::ReleaseServer()
{
    ::Display* x = Connection(m_connection);
    XUngrabServer(x);
    XSync(x, False);
}

QImage XSession::AsOnScreen(QImage const& picture)
{
    auto const [red, green, blue] = Channels(Connection(m_connection));
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column) {
            QRgb const colour = image.pixel(column, row);
            image.setPixel(column, row,
                qRgb(red.Cut(qRed(colour)), green.Cut(qGreen(colour)), blue.Cut(qBlue(colour))));
        }
    return image;
}

void XSession::SendCloseRequest(unsigned long window)
{
    ::Display* x = Connection(m_connection);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

void XSession::Cover(unsigned long window, std::chrono::milliseconds how_long)
{
    ::Display* x = Connection(m_connection);
    QRect const area = ClientGeometry(window);
    XSetWindowAttributes attributes {};
    // Past the window manager, so that nothing moves it or takes the focus.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
    Window const cover = XCreateWindow(x, DefaultRootWindow(x), area.x(), area.y(),
        static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), 0,
        CopyFromParent, InputOutput, nullptr, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    std::this_thread::sleep_for(how_long);
    XDestroyWindow(x, cover);
    XSync(x, False);
}

void XSession::SetRootBackground(QRgb colour)
{
    ::Display* x = Connection(m_connection);
    XSetWindowBackground(x, DefaultRootWindow(x), colour & 0xffffffu);
    XClearWindow(x, DefaultRootWindow(x));
    XSync(x, False);
}

unsigned long XSession::FocusedWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(Connection(m_connection), &focus, &revert);
    return focus;
}

unsigned long XSession::ServerTime()
{
    // A change to a property of a window of our own comes back stamped with the time it was made.
    ::Display* x = Connection(m_connection);
    XSetWindowAttributes attributes {};
    attributes.event_mask = PropertyChangeMask;
    Window const stamp = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, CopyFromParent,
        InputOnly, CopyFromParent, CWEventMask, &attributes);
    Atom const name = XInternAtom(x, "ZAVETH_TEST_TIME", False);
    XChangeProperty(x, stamp, name, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event {};
    XWindowEvent(x, stamp, PropertyChangeMask, &event);
    XDestroyWindow(x, stamp);
    XSync(x, False);
    return event.xproperty.time;
}

unsigned long XSession::UserTime(unsigned long window)
{
    ::Display* x = Connection(m_connection);
    Property const named
        = ReadProperty(x, window, XInternAtom(x, "_NET_WM_USER_TIME_WINDOW", False), XA_WINDOW, 1);
    Window const holder = named.data && named.count == 1
        ? static_cast<Window>(reinterpret_cast<unsigned long const*>(named.data.get())[0])
        : window;
    Property const time
        = ReadProperty(x, holder, XInternAtom(x, "_NET_WM_USER_TIME", False), XA_CARDINAL, 1);
    return time.data && time.count == 1 ? reinterpret_cast<unsigned long const*>(time.data.get())[0]
                                        : 0;
}

void XSession::SetResources(std::string const& resources)
{
    ::Display* x = Connection(m_connection);
    XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<unsigned char const*>(resources.data()),
        static_cast<int>(resources.size()));
    XSync(x, False);
}

void XSession::KillServer()
{
    // Xlib ends the whole process when a connection it still uses breaks.
    XCloseDisplay(Connection(m_connection));
    m_connection = nullptr;
    ::kill(m_server_pid, SIGKILL);
    int status;
    waitpid(m_server_pid, &status, 0);
    m_server_pid = -1;
}

void XSession::Xdotool(std::vector<std::string> const& args)
{
    std::vector<std::string> argv { "xdotool" };
    argv.insert(argv.end(), args.begin(), args.end());
    Finished done = Run(argv, Environment());
    // Keys, clicks, presses and relative moves that went out before a failure would go out twice
    // if tried again; moves to a place and looking up windows may be repeated.
    bool const replayable = std::none_of(args.begin(), args.end(), [](std::string const& arg) {
        return arg == "key" || arg == "keydown" || arg == "keyup" || arg == "type" || arg == "click"
            || arg == "mousedown" || arg == "mouseup" || arg == "mousemove_relative";
    });
    if (done.status != 0 && replayable) {
        // Seen once in a long CI run and never again: say what it said, and try once more.
        std::fprintf(stderr, "xdotool %s... failed with status %d: %s; trying again\n",
            args.front().c_str(), done.status, done.err.c_str());
        done = Run(argv, Environment());
    }
    if (done.status != 0)
        throw std::runtime_error("xdotool failed with status " + std::to_string(done.status) + ": "
            + done.err + " (" + args.front() + " ...)");
    // A window manager that grabs the pointer on a press, to raise the window it falls on, holds
    // the input after it until it lets go; xdotool's moves to a place are warps, which the server
    // never holds. A release still held when the next command moves the pointer would land where
    // that command puts it, maybe over the picture, and make a click of a drag. So a command that
    // lets go of the buttons is done once the server has let go of them.
    auto const last_button = std::find_if(args.rbegin(), args.rend(), [](std::string const& arg) {
        return arg == "click" || arg == "mousedown" || arg == "mouseup";
    });
    if (last_button != args.rend() && *last_button != "mousedown")
        WaitUntilNoButtonIsHeld();
}

void XSession::WaitUntilNoButtonIsHeld(std::chrono::milliseconds timeout)
{
    ::Display* x = Connection(m_connection);
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x_in = 0, y_in = 0;
        unsigned int mask = 0;
        XQueryPointer(
            x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &x_in, &y_in, &mask);
        if ((mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) == 0)
            return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("a pointer button is still held "
                + std::to_string(timeout.count()) + " ms after xdotool let go of it");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string XSession::Xprop(unsigned long window, std::string const& property)
{
    return Run({ "xprop", "-id", std::to_string(window), property }, Environment()).out;
}

} // namespace xtest
