// SPDX-License-Identifier: MIT
#pragma once

#include "base/sizes.h"
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"
#include "tests/wayland/nested_compositor.h"

#include <QImage>
#include <QPoint>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The program as the native Wayland client of each compositor people run: the fixtures that the
// tests of several subjects (its keys and mouse, the title bar, the window's states, the random
// sequences of the compositor's requests) start it with and watch it through. Each of their suites
// runs once on each compositor this build tries (on_compositor.cpp).
namespace xtest {

// The compositors this build tries the program in, of those the tests can run here.
inline std::vector<Compositor> TriedCompositors()
{
    std::vector<Compositor> tried;
    for (Compositor const compositor : std::initializer_list<Compositor> ZAVETH_COMPOSITORS)
        if (!WhyNotTried(compositor))
            tried.push_back(compositor);
    return tried;
}

// Those this build would try that the tests cannot run here, whose runs are left out.
inline std::vector<Compositor> UntriedCompositors()
{
    std::vector<Compositor> missing;
    for (Compositor const compositor : std::initializer_list<Compositor> ZAVETH_COMPOSITORS)
        if (WhyNotTried(compositor))
            missing.push_back(compositor);
    return missing;
}

// Those of them that do what a test is about: a test runs only where it means something.
template <typename Does>
std::vector<Compositor> TriedCompositorsThat(Does does)
{
    std::vector<Compositor> those;
    for (Compositor const compositor : TriedCompositors()) {
        if (does(compositor))
            those.push_back(compositor);
    }
    return those;
}

// A suite's run on a compositor is named after the compositor.
inline std::string CompositorName(testing::TestParamInfo<Compositor> const& info)
{
    return Name(info.param);
}

// The program as a native client of each compositor people run, nested in a private Xvfb.
class OnCompositor : public testing::TestWithParam<Compositor> {
protected:
    OnCompositor()
        : compositor(GetParam())
    {
    }

    // Starts the program and waits until its loop shows the frames.
    void Start()
    {
        RestPointer();
        program.emplace(compositor.ClientCommand(xtest::Engine()), Environment(),
            std::vector<std::string> { "DISPLAY" });
        area = compositor.WaitForPictureArea(*program);
        ASSERT_TRUE(area) << "no window\n" << program->Stderr();
        ASSERT_GE(WaitForSlot([](int slot) { return slot != 0; }, std::chrono::seconds(20)), 0)
            << "the loop did not start\n"
            << program->Stderr();
    }

    std::map<std::string, std::string> Environment() const
    {
        auto environment = compositor.ClientEnvironment();
        // A replayed failure can be followed request by request in the program's standard error.
        if (std::getenv("ZAVETH_TEST_PROTOCOL"))
            environment["WAYLAND_DEBUG"] = "client";
        return environment;
    }

    // The output's top-right corner: off the window at its one size, and over a title bar or a
    // panel when the window fills the output, never over the picture, where it would set the
    // speed.
    void RestPointer() { compositor.PointerTo({ compositor.output().width() - 5, 5 }); }

    // A compositor may show the window at a place between two states before it settles: where
    // the area shows no frame, it is looked for again.
    template <typename Wanted>
    int WaitForSlot(Wanted wanted, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return WaitForSlotOn(
            [this] {
                int const slot = compositor.ShownSlot(*area);
                if (slot >= 0)
                    return slot;
                if (auto const now = compositor.FindPictureArea())
                    area = now;
                return compositor.ShownSlot(*area);
            },
            wanted, timeout);
    }

    // Where to take hold of the title bar: its top row (the top row the pointer reaches), above
    // the picture's left part. Held there and moved sideways, the pointer (which some compositors
    // draw into their output) stays off the picture area's frame, by which the area is found.
    QPoint Grip()
    {
        QImage const screen = compositor.Screen();
        QRgb const bar = screen.pixel(area->x() + 150, area->y() - 1);
        int top = area->y() - 1;
        while (top > 0 && screen.pixel(area->x() + 150, top - 1) == bar)
            --top;
        return { area->x() + 150, top + compositor.RowsOutOfReachAtTop() };
    }

    // Waits until the window fills the output as the compositor made it. Maximised, its own bar
    // runs across the whole output, above the black around the picture; full screen (`no_bar`)
    // the picture is centred on black from top to bottom. Black beside the picture alone tells
    // nothing where the empty output is black too.
    bool WaitUntilItFills(bool no_bar)
    {
        return WaitUntilTheArea([&](QImage const& screen, QPoint) {
            if (!IsBlack(screen, { 10, area->y() + 150 }))
                return false;
            if (no_bar) {
                // Centred to a few pixels: where the compositor centres it, or the window does.
                int const centre = area->y() + sizes::window_height / 2;
                return IsBlack(screen, *area + QPoint(400, -5))
                    && std::abs(centre * 2 - compositor.output().height()) <= 8;
            }
            int const x = area->x() + 400;
            int y = area->y() - 1;
            while (y > 0 && IsBlack(screen, { x, y }))
                --y;
            return !IsBlack(screen, { x, y }) && screen.pixel(10, y) == screen.pixel(x, y);
        });
    }

    // Waits until the window is back at its one size, from filling the output: the picture shows
    // elsewhere, or beside it the output's own background, or (where that background is black,
    // as sway's from 1.9 on, and the window comes back centred where its picture was) our own
    // bar sits right above the picture and ends at the window's edge.
    bool WaitUntilItIsBack()
    {
        return WaitUntilTheArea([&](QImage const& screen, QPoint before) {
            QPoint const bar_row = *area + QPoint(0, -5);
            QRgb const bar = screen.pixel(bar_row + QPoint(400, 0));
            bool const own_bar_on_top = !IsBlack(screen, bar_row + QPoint(400, 0))
                && screen.rect().contains(bar_row + QPoint(-10, 0))
                && screen.pixel(bar_row + QPoint(-10, 0)) != bar;
            return *area != before || !IsBlack(screen, { 10, area->y() + 150 }) || own_bar_on_top;
        });
    }

    static bool IsBlack(QImage const& screen, QPoint at)
    {
        return screen.rect().contains(at) && (screen.pixel(at) & 0xffffff) == 0;
    }

    // Waits until `wanted` holds for the screen with the picture area on it, where it was before.
    template <typename Wanted>
    bool WaitUntilTheArea(Wanted wanted)
    {
        QPoint const before = *area;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto const now = compositor.FindPictureArea()) {
                area = now;
                if (wanted(compositor.Screen(), before))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Waits until the compositor has dealt with every request made so far, with no fixed time:
    // a key sent now reaches the program after them, and the program shows it by turning the
    // engine backwards, where the picture was. It then turns it forwards again.
    void ThroughTheCompositor()
    {
        for (auto const& [key, way] : { std::pair { "minus", -1 }, std::pair { "plus", +1 } }) {
            compositor.x.Xdotool({ "key", key });
            int last = -1;
            bool turned = false;
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!turned && std::chrono::steady_clock::now() < deadline) {
                int const now = compositor.ShownSlot(*area);
                turned = last >= 0 && now == (last + 18 + way) % 18;
                if (now >= 0)
                    last = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_TRUE(turned) << "no step " << (way < 0 ? "backwards" : "forwards")
                                << " where the picture was, after '" << key << "'";
        }
    }

    // The frames go on changing, a few in a row, where the area is now: the loop runs and shows.
    void ExpectAnimating(char const* when)
    {
        area = compositor.FindPictureArea();
        ASSERT_TRUE(area) << "no picture " << when << "\n" << program->Stderr();
        int slot = WaitForSlot([](int) { return true; });
        ASSERT_GE(slot, 0) << "no frame " << when << "\n" << program->Stderr();
        for (int change = 0; change < 2; ++change) {
            slot = WaitForSlot([&](int now) { return now != slot; });
            ASSERT_GE(slot, 0) << "the frames stand " << when;
        }
        ASSERT_TRUE(program->Running()) << program->Stderr();
    }

    void ExpectNoProtocolError()
    {
        EXPECT_EQ(program->Stderr().find("rotocol error"), std::string::npos) << program->Stderr();
        EXPECT_EQ(program->Stderr().find("fatal error"), std::string::npos) << program->Stderr();
    }

    void ExpectEndsWithSuccess()
    {
        auto const status = program->WaitExit(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 0) << program->Stderr();
    }

    NestedCompositor compositor;
    std::optional<Process> program;
    std::optional<QPoint> area;
};

// The compositors that do a thing to the window of their own, each tried where it does.
class OnCompositorThatMaximises : public OnCompositor { };
class OnCompositorThatMinimises : public OnCompositor { };
class OnCompositorWithAClose : public OnCompositor { };
class OnCompositorWithAWindowMenu : public OnCompositor { };

// The compositor's own requests in quick succession, at the start pace, where a frame's delay
// lasts a second: each must be answered at once, or the compositor decides the next on a state
// the window has not yet committed, and may then configure one that no window can meet.
class CompositorRequests : public OnCompositor {
protected:
    // The pace a sequence runs at: the start's 10^6 steps, or about 10^4 with the pointer at the
    // picture's bottom right.
    enum class Pace { start, fast };

    void StartAt(Pace pace)
    {
        Start();
        if (pace == Pace::fast)
            compositor.PointerTo(*area + QPoint(945, 298));
    }

    // After whatever the compositor did: running, with its frames changing on screen.
    void ExpectRunning(std::string const& what)
    {
        ASSERT_TRUE(program->Running()) << what << "\n" << program->Stderr();
        ExpectNoProtocolError();
        auto const found = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!compositor.FindPictureArea() && std::chrono::steady_clock::now() < found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ExpectAnimating(what.c_str());
    }

    // Running, and Esc answered at the end of the delay with success.
    void ExpectItSurvived(std::string const& what)
    {
        ExpectRunning(what);
        if (HasFatalFailure())
            return;
        compositor.x.Xdotool({ "key", "Escape" });
        auto const status = program->WaitExit(std::chrono::seconds(15));
        ASSERT_TRUE(status) << "Esc unanswered " << what;
        EXPECT_EQ(*status, 0) << what << "\n" << program->Stderr();
    }
};

// The requests where the compositor makes the window both maximised and full screen.
class CompositorRequestsInBothStates : public CompositorRequests { };

} // namespace xtest
