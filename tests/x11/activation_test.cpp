// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <poll.h>

namespace {

using xtest::RealWindow;
using xtest::WindowManager;

// A window manager that holds new windows back: it maps a window only when told to, as one does
// that starts windows minimised or on another desktop until the user brings them up. Until then
// nothing can activate the window. It announces that it takes activation requests
// (_NET_ACTIVE_WINDOW) and counts them.
class HoldingWindowManager {
public:
    explicit HoldingWindowManager(std::string const& display)
        : m_x(XOpenDisplay(display.c_str()))
    {
        if (!m_x)
            throw std::runtime_error("cannot connect to " + display);
        Window const root = DefaultRootWindow(m_x);
        XSelectInput(m_x, root, SubstructureRedirectMask | SubstructureNotifyMask);
        m_active_window = XInternAtom(m_x, "_NET_ACTIVE_WINDOW", False);
        Atom const check = XInternAtom(m_x, "_NET_SUPPORTING_WM_CHECK", False);
        Window const checked = XCreateSimpleWindow(m_x, root, 0, 0, 1, 1, 0, 0, 0);
        for (Window on : { root, checked })
            XChangeProperty(m_x, on, check, XA_WINDOW, 32, PropModeReplace,
                reinterpret_cast<unsigned char const*>(&checked), 1);
        Atom const supported[] = { m_active_window, check };
        XChangeProperty(m_x, root, XInternAtom(m_x, "_NET_SUPPORTED", False), XA_ATOM, 32,
            PropModeReplace, reinterpret_cast<unsigned char const*>(supported), 2);
        XSync(m_x, False);
        m_thread = std::thread([this] { Run(); });
    }

    ~HoldingWindowManager()
    {
        m_stop = true;
        m_thread.join();
        XCloseDisplay(m_x);
    }

    HoldingWindowManager(HoldingWindowManager const&) = delete;
    HoldingWindowManager& operator=(HoldingWindowManager const&) = delete;

    int ActivationRequests() const { return m_requests; }
    int HeldBack() const { return m_held_count; }
    // Maps the windows held back, as the user's bringing them up would.
    void Release() { m_release = true; }

private:
    void Run()
    {
        pollfd readable { ConnectionNumber(m_x), POLLIN, 0 };
        while (!m_stop) {
            while (XPending(m_x))
                Handle();
            if (m_release.exchange(false)) {
                for (Window window : m_held)
                    XMapWindow(m_x, window);
                m_held.clear();
                XFlush(m_x);
            }
            poll(&readable, 1, 10);
        }
    }

    void Handle()
    {
        XEvent event;
        XNextEvent(m_x, &event);
        if (event.type == MapRequest) {
            m_held.push_back(event.xmaprequest.window);
            ++m_held_count;
        } else if (event.type == ConfigureRequest) {
            XWindowChanges changes {};
            changes.x = event.xconfigurerequest.x;
            changes.y = event.xconfigurerequest.y;
            changes.width = event.xconfigurerequest.width;
            changes.height = event.xconfigurerequest.height;
            XConfigureWindow(m_x, event.xconfigurerequest.window,
                static_cast<unsigned>(event.xconfigurerequest.value_mask)
                    & (CWX | CWY | CWWidth | CWHeight),
                &changes);
            XFlush(m_x);
        } else if (event.type == ClientMessage && event.xclient.message_type == m_active_window) {
            ++m_requests;
        }
    }

    ::Display* m_x;
    Atom m_active_window = 0;
    std::vector<Window> m_held;
    std::atomic<int> m_held_count = 0;
    std::atomic<int> m_requests = 0;
    std::atomic<bool> m_release = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

class WithheldActivation : public RealWindow {
protected:
    WithheldActivation()
        : RealWindow(WindowManager::none)
    {
    }
};

// Waiting for the first activation costs nothing: while the window manager holds the window back
// the program sleeps, waking now and then to ask again, and it starts once the window is up.
TEST_F(WithheldActivation, WaitsAsleepAndStartsWhenTheWindowComesUp)
{
    HoldingWindowManager manager(x.Environment().at("DISPLAY"));
    program.emplace(std::vector<std::string> { xtest::Engine() }, x.Environment(),
        std::vector<std::string> { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY" });
    auto const held = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (manager.HeldBack() == 0 && std::chrono::steady_clock::now() < held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(manager.HeldBack(), 1) << program->Stderr();

    // Two seconds of waiting, measured.
    double const cpu_before = program->CpuSeconds();
    auto const start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double const seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const cpu_share = (program->CpuSeconds() - cpu_before) / seconds;
    RecordProperty("cpu_percent_while_waiting", std::to_string(cpu_share * 100));
    std::cout << "  processor use while waiting: " << cpu_share * 100 << " %\n";
    EXPECT_LT(cpu_share, 0.05);
    // Nothing can be activated before it is mapped: Qt keeps the request until then.
    EXPECT_EQ(manager.ActivationRequests(), 0);

    manager.Release();
    auto const found = x.FindWindow(xtest::title, std::chrono::seconds(20), program->pid());
    ASSERT_TRUE(found) << program->Stderr();
    window = *found;
    EXPECT_GE(WaitForLoop(), 0) << "it did not start once the window came up";
    EXPECT_GE(manager.ActivationRequests(), 1);
    // This window manager gives no window the keyboard: the mouse ends the program.
    x.Xdotool({ "mousemove", "--window", std::to_string(window), "400", "150", "click", "--repeat",
        "2", "--delay", "60", "1" });
    ExpectEndsWithSuccess();
}

} // namespace
