// SPDX-License-Identifier: MIT
#pragma once

#include "base/sizes.h"
#include "frames/frame_pictures.h"
#include "tests/session/tested_engine.h"
#include "tests/session/x_session.h"

#include <array>
#include <gtest/gtest.h>
#include <thread>

namespace xtest {

inline std::string const title = std::string(36, ' ') + "Zaveth Engine" + std::string(48, ' ')
    + "Use:  SpaceBar / * , . + - mouse" + std::string(31, ' ') + "ESC to Quit";

// The frames as the program holds them, in the screen's 24-bit colour.
inline std::array<QImage, 18> const& Frames()
{
    static std::array<QImage, 18> const frames = [] {
        std::array<QImage, 18> decoded;
        for (int slot = 0; slot < 18; ++slot)
            decoded[static_cast<std::size_t>(slot)]
                = FramePicture(slot + 1).convertToFormat(QImage::Format_RGB32);
        return decoded;
    }();
    return frames;
}

// The picture area's inside on the window: a one-pixel border at left and top.
inline constexpr QRect picture_inside { sizes::picture_border, sizes::picture_border,
    sizes::picture_width, sizes::picture_height };

// Waits until `shown()`, the slot on screen or -1, gives one for which `wanted` holds, and returns
// it; a negative number if it never does.
template <typename Shown, typename Wanted>
int WaitForSlotOn(Shown shown, Wanted wanted, std::chrono::milliseconds timeout)
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    int slot = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        slot = shown();
        if (slot >= 0 && wanted(slot))
            return slot;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -2 - slot;
}

// Waits until `shown()` has given the same slot for `hold`, and returns it; -1 if it never
// stands. At a fast pace a running loop changes the frame every few milliseconds, so a second
// without a change means it stands; at the start pace of a frame a second, a longer hold is needed.
template <typename Shown>
int WaitForStandstillOn(
    Shown shown, std::chrono::milliseconds hold, std::chrono::milliseconds timeout)
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    int previous = -1;
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int const slot = shown();
        auto const now = std::chrono::steady_clock::now();
        if (slot < 0 || slot != previous) {
            previous = slot;
            since = now;
        } else if (now - since > hold) {
            return slot;
        }
    }
    return -1;
}

class RealWindow : public testing::Test {
protected:
    explicit RealWindow(
        WindowManager window_manager = WindowManager::openbox, QSize screen = XSession::screen_size)
        : x(window_manager, screen)
    {
    }

    // Starts the program, behind `wrapper` (valgrind, say) when one is given.
    void Start(std::vector<std::string> wrapper = {},
        std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        wrapper.emplace_back(xtest::Engine());
        program.emplace(wrapper, x.Environment(),
            std::vector<std::string> { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY" });
        auto const found = x.FindWindow(title, timeout, program->pid());
        ASSERT_TRUE(found) << "no window; stderr: " << program->Stderr();
        window = *found;
        // Where it appeared, before the window manager activated it: a window that moved once
        // activated would have jumped before the user's eyes.
        geometry_at_map = x.ClientGeometry(window);
        // Keys go to the focused window, as a user's do: type nothing before the window manager
        // has given it the focus. (Until then a screenshot may still show what an earlier window
        // left on the screen.)
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (x.FocusedWindow() != window && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(x.FocusedWindow(), window) << "never focused";
    }

    // The slot whose frame the window shows pixel for pixel, or -1.
    int ShownSlot()
    {
        QImage const shown = x.Grab(window, picture_inside);
        for (int slot = 0; slot < 18; ++slot)
            if (shown == Frames()[static_cast<std::size_t>(slot)])
                return slot;
        return -1;
    }

    // Waits until the window shows a frame for which `wanted` holds, and returns its slot.
    template <typename Wanted>
    int WaitForSlot(Wanted wanted, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return WaitForSlotOn([this] { return ShownSlot(); }, wanted, timeout);
    }

    // Starts the program, lets the loop run at full speed and stops it with "/". Returns the slot
    // it stands on, or a negative number if it never got there.
    int StartAndStop()
    {
        Start();
        if (HasFatalFailure() || WaitForLoop() < 0)
            return -1;
        PointerToTopLeft();
        if (!WaitForFastPace())
            return -1;
        x.Xdotool({ "key", "slash" });
        return WaitForStandstill();
    }

    // Waits until the frame loop runs: the start-up shows slot 0 and the loop's passes the slots
    // after it. Input that arrives before, while the start-up gathers the pictures, is overwritten
    // by the start values, as it should be.
    int WaitForLoop(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return WaitForSlot([](int slot) { return slot != 0; }, timeout);
    }

    // Waits until the frames change many times a second, far faster than the start pace's one a
    // second: the pointer's position has set the speed.
    bool WaitForFastPace(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::chrono::steady_clock::time_point> changes;
        int previous = ShownSlot();
        while (std::chrono::steady_clock::now() < deadline) {
            int const slot = ShownSlot();
            auto const now = std::chrono::steady_clock::now();
            if (slot >= 0 && slot != previous)
                changes.push_back(now);
            previous = slot;
            std::erase_if(changes, [&](auto at) { return now - at > std::chrono::seconds(1); });
            if (changes.size() >= 4)
                return true;
        }
        return false;
    }

    int WaitForStandstill(std::chrono::milliseconds hold = std::chrono::seconds(1),
        std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        return WaitForStandstillOn([this] { return ShownSlot(); }, hold, timeout);
    }

    // With the pointer at the picture's top left the delay count is 0: the loop runs as fast as
    // it can, which keeps these tests short.
    void PointerToTopLeft()
    {
        // From one pixel away, so that there is a move even when the pointer is there already.
        x.Xdotool({ "mousemove", "--window", std::to_string(window), "2", "2", "mousemove",
            "--window", std::to_string(window), "1", "1" });
    }

    void ExpectEndsWithSuccess(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        auto const status = program->WaitExit(timeout);
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 0) << program->Stderr();
    }

    XSession x;
    std::optional<Process> program;
    unsigned long window = 0;
    QRect geometry_at_map;
};

} // namespace xtest
