// SPDX-License-Identifier: MIT
#include "tests/session/tested_engine.h"
#include "tests/wayland/on_compositor.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace {

using xtest::CompositorRequests;
using xtest::CompositorRequestsInBothStates;
using xtest::NestedCompositor;
using xtest::OnCompositor;
using xtest::OnCompositorThatMaximises;
using xtest::OnCompositorThatMinimises;
using xtest::OnCompositorWithAClose;
using xtest::Process;

// The compositor's own maximise and full screen, each there and back, while the engine runs: the
// compositor may refuse (a window of one size), or make the window fill what it gives, and the
// window must then commit that size or be disconnected. The frames go on, centred on black, with
// no title bar in full screen.
TEST_P(OnCompositor, OwnMaximiseAndFullScreenKeepItRunning)
{
    Start();
    // A compositor that refuses leaves the window where it is.
    bool const maximises = xtest::Grants(GetParam(), xtest::State::maximised);
    compositor.ToggleMaximised();
    if (maximises) {
        EXPECT_TRUE(WaitUntilItFills(false)) << "not maximised";
    } else {
        ThroughTheCompositor();
        EXPECT_EQ(compositor.FindPictureArea(), area) << "moved by a request it refused";
    }
    ExpectAnimating("after maximising");
    compositor.ToggleMaximised();
    if (maximises) {
        EXPECT_TRUE(WaitUntilItIsBack()) << "not back from maximised\n" << program->Stderr();
    }
    ExpectAnimating("once back from maximised");

    bool const fills = xtest::Grants(GetParam(), xtest::State::full_screen);
    compositor.ToggleFullScreen();
    if (fills) {
        EXPECT_TRUE(WaitUntilItFills(true)) << "not full screen";
    } else {
        ThroughTheCompositor();
        EXPECT_EQ(compositor.FindPictureArea(), area) << "moved by a request it refused";
    }
    ExpectAnimating("full screen");
    compositor.ToggleFullScreen();
    if (fills) {
        EXPECT_TRUE(WaitUntilItIsBack()) << "not back from full screen";
    }
    ExpectAnimating("once back from full screen");
    ExpectNoProtocolError();

    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// Minimised, the window gets no word from the compositor that a frame was drawn: the loop must
// not wait for one. It runs on unseen, counting busily, at its pace: brought back after some
// seconds at the start pace of a frame a second, it shows a frame as many slots on. It ends on a
// signal as ever.
TEST_P(OnCompositorThatMinimises, MinimisedItRunsOn)
{
    Start();
    int const before = compositor.ShownSlot(*area);
    ASSERT_GE(before, 0);
    auto const minimised = std::chrono::steady_clock::now();
    compositor.Minimise();
    auto const hidden = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (compositor.FindPictureArea() && std::chrono::steady_clock::now() < hidden)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(compositor.FindPictureArea()) << "not minimised";
    // Three seconds of the program's processor time: of counting, where it runs on.
    double const cpu = program->CpuSeconds();
    auto const counted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program->Running() && program->CpuSeconds() < cpu + 3
        && std::chrono::steady_clock::now() < counted)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(program->Running()) << program->Stderr();
    EXPECT_GE(program->CpuSeconds(), cpu + 3) << "the loop stopped";

    compositor.Unminimise();
    ASSERT_TRUE(NestedCompositor::WaitFor(
        [&] { return compositor.FindPictureArea().has_value(); }, std::chrono::seconds(10)))
        << "not brought back";
    area = compositor.FindPictureArea();
    int const after = WaitForSlot([](int) { return true; });
    double const seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - minimised).count();
    ASSERT_GE(after, 0);
    // The frame shown now is as many slots on as seconds passed, give or take the slot that was
    // under way and the moments of looking.
    int const moved = (after - before + 18) % 18;
    EXPECT_GE(moved, static_cast<int>(seconds) - 2) << seconds << " s passed";
    EXPECT_LE(moved, static_cast<int>(seconds) + 1) << seconds << " s passed";
    ExpectNoProtocolError();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitExit(std::chrono::seconds(10)), 128 + SIGTERM);
}

// Maximised as soon as it is first seen on the output, and restored while the engine stands still:
// it goes on in the maximised window, and a step once it is back shows. (By the time the output
// shows the window, its loop has begun: the start-up's frame is drawn and replaced before the
// compositor's first picture of it can be read back.)
TEST_P(OnCompositorThatMaximises, MaximisedAsSoonAsSeenAndRestoredStandingStill)
{
    RestPointer();
    program.emplace(compositor.ClientCommand(xtest::Engine()), Environment(),
        std::vector<std::string> { "DISPLAY" });
    area = compositor.WaitForPictureArea(*program);
    ASSERT_TRUE(area) << "no window\n" << program->Stderr();
    compositor.ToggleMaximised();
    ASSERT_TRUE(WaitUntilItFills(false)) << "not maximised";
    ExpectAnimating("started maximised");

    compositor.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn([this] { return compositor.ShownSlot(*area); },
        std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    compositor.ToggleMaximised();
    ASSERT_TRUE(WaitUntilItIsBack()) << "not restored\n" << program->Stderr();
    EXPECT_EQ(WaitForSlot([](int) { return true; }), stopped) << "restored at another frame";
    compositor.x.Xdotool({ "key", "period" });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), (stopped + 1) % 18);
    ExpectNoProtocolError();
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// The compositor's close (Alt+F4, sway's kill) ends the program as on X11.
TEST_P(OnCompositorWithAClose, CompositorsCloseEndsIt)
{
    Start();
    compositor.Close();
    ExpectEndsWithSuccess();
}

// Weston's own bindings decide on the state the window last committed: maximise, full screen
// twice and maximise again, quicker than one frame's delay, left the window committing a size
// weston had not configured, which ended the program. Where the compositor maximises, the first
// maximise is seen to fill the output; mutter and KWin refuse to maximise a window of one size,
// and the full-screen requests come and go within 150 ms: there only the window's surviving them
// shows.
TEST_P(CompositorRequests, MaximiseFullScreenTwiceAndMaximiseWithinADelay)
{
    Start();
    auto const first = std::chrono::steady_clock::now();
    compositor.ToggleMaximised();
    if (xtest::Grants(GetParam(), xtest::State::maximised)) {
        EXPECT_TRUE(WaitUntilItFills(false)) << "the first maximise was not seen";
    }
    std::this_thread::sleep_until(first + std::chrono::milliseconds(1500));
    compositor.ToggleFullScreen();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    compositor.ToggleFullScreen();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    compositor.ToggleMaximised();
    ExpectItSurvived("after maximise, full screen, full screen, maximise");
}

// Un-maximising a window that is also full screen: weston then configures it full screen at
// 0 × 0, a size no window can take. Asked again, it decides on the states the window last
// committed, and configures the same once more.
TEST_P(CompositorRequestsInBothStates, UnmaximisedWhileFullScreen)
{
    Start();
    compositor.ToggleMaximised();
    ASSERT_TRUE(WaitUntilItFills(false)) << "not maximised";
    compositor.ToggleFullScreen();
    ASSERT_TRUE(WaitUntilItFills(true)) << "not full screen";
    compositor.ToggleMaximised();
    ExpectRunning("un-maximised while full screen");
    compositor.ToggleMaximised();
    ExpectRunning("un-maximised again");
    compositor.ToggleFullScreen();
    ExpectItSurvived("once back from full screen");
}

// The compositor gone, the program ends with a failure and says why, within moments, whether Qt
// ends the process itself then or leaves that to an event loop the program never runs.
TEST(NativeWaylandGone, TheCompositorsEndEndsTheProgram)
{
    xtest::NestedCompositor compositor(xtest::Compositor::weston);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(xtest::Engine()), compositor.ClientEnvironment(), { "DISPLAY" });
    std::optional<QPoint> const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no window\n" << program.Stderr();
    ASSERT_GE(xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
                  [](int slot) { return slot != 0; }, std::chrono::seconds(20)),
        0)
        << "the loop did not start\n"
        << program.Stderr();
    compositor.Kill();
    auto const status = program.WaitExit(std::chrono::seconds(2));
    ASSERT_TRUE(status) << "still running 2 s after its compositor went\n" << program.Stderr();
    EXPECT_EQ(*status, 1) << program.Stderr();
    EXPECT_NE(program.Stderr().find("Wayland connection broke"), std::string::npos)
        << program.Stderr();
}

} // namespace
