// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "tests/wayland/on_compositor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using xtest::CompositorRequests;

// Seeded random sequences of the compositor's requests at random gaps, each in a new program and
// each closed by a request of the program's own window that must show: two in every run of the
// suite, one at each pace, from a new seed that it prints. Longer runs
// are measurements: ZAVETH_SOAK_SEQUENCES sets how many, ZAVETH_SOAK_SEED the first seed.
TEST_P(CompositorRequests, RandomSequencesLeaveItRunning)
{
    auto const from_environment = [](char const* name, unsigned fallback) {
        char const* value = std::getenv(name);
        return value ? static_cast<unsigned>(std::stoul(value)) : fallback;
    };
    unsigned const sequences = from_environment("ZAVETH_SOAK_SEQUENCES", 2);
    unsigned const first_seed = from_environment("ZAVETH_SOAK_SEED", std::random_device {}());
    // Each compositor's own requests, as its user makes them.
    std::vector<std::string> requests { "maximise", "full screen" };
    switch (compositor.compositor()) {
    case xtest::Compositor::weston:
    case xtest::Compositor::labwc:
        break;
    case xtest::Compositor::mutter:
        requests.insert(requests.end(), { "workspace below", "workspace above" });
        break;
    case xtest::Compositor::sway:
        // Aimed at the window, wherever the focus is: on an empty workspace sway has no
        // focused window to toggle.
        requests = { "[app_id=org.zavethengine.zaveth_engine] fullscreen toggle",
            "[app_id=org.zavethengine.zaveth_engine] floating toggle", "output * scale 2",
            "output * scale 1.5", "output * scale 1", "workspace 2", "workspace 1" };
        break;
    case xtest::Compositor::kwin:
        requests.emplace_back("keep above");
        break;
    }
    auto const make = [&](std::string const& request) {
        if (request == "maximise")
            compositor.ToggleMaximised();
        else if (request == "full screen")
            compositor.ToggleFullScreen();
        else if (request == "workspace below")
            compositor.WorkspaceBelow();
        else if (request == "workspace above")
            compositor.WorkspaceAbove();
        else if (request == "keep above")
            compositor.ToggleKeptAbove();
        else
            compositor.Swaymsg(request);
    };
    // Last in every sequence, once the window can be seen whole again, one request of the program's
    // own window, given the time it needs: the window must then be seen elsewhere on the output
    // than before it, as the program lays itself out anew (full screen, where the compositor
    // grants it) or asks the compositor to move it (a drag of its own bar, on mutter, which grants
    // a window of one size no state). Effects seen during a sequence tell little: a workspace
    // switch takes the window off the output whatever the program does, and a sequence may make
    // no request that shows, or undo one at once.
    auto const witness = [&] {
        switch (compositor.compositor()) {
        case xtest::Compositor::mutter: {
            // At the fast pace the pointer still stands on the picture, where it was put to set
            // the speed. Nested mutter passes a window the pointer's place only as the pointer
            // enters it (the moves of the X server's test pointer over its output reach no
            // window while no button is held), and it keeps a window's pointer while the pointer
            // is off its output: taken from the picture straight to the bar, the pointer would
            // press at the picture's place, and the program would rightly not move. So it goes
            // off the window first, as a hand that comes back to the bar does.
            RestPointer();
            QPoint const grip = Grip();
            compositor.PointerTo(grip);
            compositor.x.Xdotool({ "mousedown", "1" });
            // Moved on a little at a time until the window follows (or the check's end), and
            // let go.
            auto const moved = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (int step = 1;
                 compositor.FindPictureArea() == area && std::chrono::steady_clock::now() < moved;
                 ++step)
                compositor.x.Xdotool({ "mousemove", std::to_string(grip.x() + 100 + step % 2),
                    std::to_string(grip.y() + 50) });
            compositor.x.Xdotool({ "mouseup", "1" });
            RestPointer();
            return std::string("a drag of its bar");
        }
        case xtest::Compositor::sway:
            compositor.Swaymsg("[app_id=org.zavethengine.zaveth_engine] fullscreen toggle");
            return std::string("full screen");
        case xtest::Compositor::weston:
        case xtest::Compositor::kwin:
        case xtest::Compositor::labwc:
            compositor.ToggleFullScreen();
            return std::string("full screen");
        }
        return std::string();
    };
    for (unsigned seed = first_seed; seed < first_seed + sequences; ++seed) {
        std::mt19937 random(seed);
        Pace const pace = seed % 2 ? Pace::fast : Pace::start;
        std::string played = "seed " + std::to_string(seed)
            + (pace == Pace::fast ? ", k about 10^4:" : ", k = 10^6:");
        std::cout << "  " << played << std::flush;
        StartAt(pace);
        QPoint const placed = *area;
        int const length = std::uniform_int_distribution(3, 8)(random);
        // Whether the window was seen elsewhere during the sequence, for the record.
        bool seen_elsewhere = false;
        for (int i = 0; i < length; ++i) {
            std::string const& request = requests[std::uniform_int_distribution<std::size_t>(
                0, requests.size() - 1)(random)];
            make(request);
            int const gap = std::uniform_int_distribution(0, 2000)(random);
            played += " " + request + ", " + std::to_string(gap) + " ms;";
            std::cout << " " << request << ", " << gap << " ms;" << std::flush;
            auto const next = std::chrono::steady_clock::now() + std::chrono::milliseconds(gap);
            // A look at once, then one every 50 ms until the gap ends, none once an effect is
            // seen: the program paces itself meanwhile, and the test takes no processor from it.
            for (;;) {
                if (!seen_elsewhere) {
                    auto const now = compositor.FindPictureArea();
                    seen_elsewhere = now && *now != placed;
                }
                auto const now = std::chrono::steady_clock::now();
                if (now >= next)
                    break;
                std::this_thread::sleep_until(
                    seen_elsewhere ? next : std::min(next, now + std::chrono::milliseconds(50)));
            }
        }
        std::cout << (seen_elsewhere ? "" : " (not seen elsewhere meanwhile)") << "\n";
        // Back where the window can be seen whole.
        if (compositor.compositor() == xtest::Compositor::sway) {
            std::string const window = "[app_id=org.zavethengine.zaveth_engine] ";
            // Floated on an output narrower than itself, the window was made the output's width
            // by sway, and a floating window keeps its size: the window follows the size its
            // compositor gives it.
            for (std::string const& back :
                { std::string("workspace 1"), std::string("output * scale 1"),
                    window + "fullscreen disable", window + "floating enable",
                    window + "resize set width " + std::to_string(sizes::window_width),
                    window + "move position center" })
                compositor.Swaymsg(back);
        }
        if (compositor.compositor() == xtest::Compositor::mutter)
            for (int i = 0; i < length; ++i)
                compositor.WorkspaceAbove();
        // Where the window stands once the compositor is done: found twice in a row at one place.
        std::optional<QPoint> before;
        bool const stands = compositor.WaitFor(
            [&] {
                auto const now = compositor.FindPictureArea();
                bool const same = now && now == before;
                before = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return same;
            },
            std::chrono::seconds(15));
        ASSERT_TRUE(stands) << "the window never stood whole on the output after: " << played;
        area = before;
        std::string const last = witness();
        played += " then " + last;
        std::optional<QPoint> after;
        bool const shown = compositor.WaitFor(
            [&] { return (after = compositor.FindPictureArea()) && after != before; },
            std::chrono::seconds(15));
        EXPECT_TRUE(shown) << "the window was not seen elsewhere after " << last << ", from "
                           << before->x() << "," << before->y() << ": " << played;
        ExpectItSurvived(played);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
        RestPointer();
    }
}

} // namespace
