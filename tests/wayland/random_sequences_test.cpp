// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "tests/wayland/on_compositor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using xtest::CompositorRequests;

// Seeded random sequences of the compositor's requests at random gaps, each in a new program:
// two in every run of the suite, one at each pace, from a new seed that it prints. Longer runs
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
    // The requests whose effect cannot be seen on the output: refused by the compositor (mutter
    // neither maximises nor makes full screen a window of one size, KWin does not maximise it),
    // or showing nothing (KWin's keeping above, with no other window; mutter's and sway's going
    // back to where the window already is).
    auto const unseen = [&](std::string const& request) {
        switch (compositor.compositor()) {
        case xtest::Compositor::weston:
        case xtest::Compositor::labwc:
            return false;
        case xtest::Compositor::mutter:
            // Above the first workspace there is none: going up shows only after going down.
            return request == "maximise" || request == "full screen"
                || request == "workspace above";
        case xtest::Compositor::sway:
            return request == "output * scale 1" || request == "workspace 1";
        case xtest::Compositor::kwin:
            return request == "maximise" || request == "keep above";
        }
        return true;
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
        // Whether any request was seen to take effect (the picture moved or went), and whether
        // one that shows was given half a second to show before the next.
        bool took_effect = false;
        bool had_time_to_show = false;
        for (int i = 0; i < length; ++i) {
            std::string const& request = requests[std::uniform_int_distribution<std::size_t>(
                0, requests.size() - 1)(random)];
            make(request);
            int const gap = std::uniform_int_distribution(0, 2000)(random);
            played += " " + request + ", " + std::to_string(gap) + " ms;";
            std::cout << " " << request << ", " << gap << " ms;" << std::flush;
            had_time_to_show = had_time_to_show || (!unseen(request) && gap >= 500);
            auto const next = std::chrono::steady_clock::now() + std::chrono::milliseconds(gap);
            // A look at once, then one every 50 ms until the gap ends, none once an effect is
            // seen: the program paces itself meanwhile, and the test takes no processor from it.
            for (;;) {
                took_effect = took_effect || compositor.FindPictureArea() != placed;
                auto const now = std::chrono::steady_clock::now();
                if (now >= next)
                    break;
                std::this_thread::sleep_until(
                    took_effect ? next : std::min(next, now + std::chrono::milliseconds(50)));
            }
        }
        std::cout << (took_effect ? "" : " (no effect seen)") << "\n";
        EXPECT_TRUE(took_effect || !had_time_to_show) << "no request took effect: " << played;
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
        ExpectItSurvived(played);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
        RestPointer();
    }
}

} // namespace
