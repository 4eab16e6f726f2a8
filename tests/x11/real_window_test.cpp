// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"

#include <csignal>

namespace {

using xtest::RealWindow;
using xtest::title;
using xtest::WindowManager;

TEST_F(RealWindow, AsksForAFixedSizeAndATitleBarOnly)
{
    Start();
    std::string const motif = x.Xprop(window, "_MOTIF_WM_HINTS");
    std::string const allowed = x.Xprop(window, "_NET_WM_ALLOWED_ACTIONS");
    RecordProperty("motif_hints", motif);
    RecordProperty("allowed_actions", allowed);
    // The Motif hints allow moving and resizing (to the one fixed size) only: no minimise (8),
    // maximise (16) or close (32) function; and they ask for a border (2) and a title bar (8).
    EXPECT_NE(motif.find("= 0x3, 0x6, 0xa"), std::string::npos) << motif;
    // openbox honours the size and the missing maximise, but keeps minimise and close.
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << allowed;
    std::cout << "  " << motif << "  " << allowed;
}

// Twice the distance from the centre of `inner` to the centre of `outer`: whole numbers, where
// the distance itself may be half a pixel.
QPoint TwiceOffCentre(QRect inner, QRect outer)
{
    return inner.topLeft() * 2 + QPoint(inner.width(), inner.height()) - outer.topLeft() * 2
        - QPoint(outer.width(), outer.height());
}

// What differs from one desktop to the next: where the window goes, its title and size hints,
// its activation, and the ways it ends.
class OnEveryDesktop : public RealWindow, public testing::WithParamInterface<WindowManager> {
protected:
    OnEveryDesktop()
        : RealWindow(GetParam())
    {
    }
};

// The whole window as the user sees it, its frame included, is centred on the part of the
// screen that panels leave free, to within a pixel, and it is there from the moment it appears.
TEST_P(OnEveryDesktop, AppearsCentredWithItsTitleAndFixedSize)
{
    Start();
    QRect const client = x.ClientGeometry(window);
    QRect const frame = x.FrameGeometry(window);
    QRect const area = x.WorkArea();
    EXPECT_EQ(client.size(), QSize(sizes::window_width, sizes::window_height));
    QPoint const frame_off = TwiceOffCentre(frame, area);
    QPoint const client_off = TwiceOffCentre(client, area);
    std::cout << "  " << xtest::Name(GetParam()) << ": frame " << frame.width() << " x "
              << frame.height() << ", off centre by " << frame_off.x() / 2.0 << ", "
              << frame_off.y() / 2.0 << "; client off centre by " << client_off.x() / 2.0 << ", "
              << client_off.y() / 2.0 << "\n";
    EXPECT_LE(std::abs(frame_off.x()), 2) << frame_off.x() / 2.0;
    EXPECT_LE(std::abs(frame_off.y()), 2) << frame_off.y() / 2.0;

    // It stays where it first appeared: it did not have to jump there once framed.
    ASSERT_GE(WaitForLoop(), 0);
    EXPECT_EQ(x.ClientGeometry(window), geometry_at_map);

    std::string const name = x.Xprop(window, "_NET_WM_NAME");
    EXPECT_NE(name.find("\"" + title + "\""), std::string::npos) << name;
    std::string const hints = x.Xprop(window, "WM_NORMAL_HINTS");
    std::string const size_in_words
        = std::to_string(sizes::window_width) + " by " + std::to_string(sizes::window_height);
    EXPECT_NE(hints.find("minimum size: " + size_in_words), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: " + size_in_words), std::string::npos) << hints;
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_P(OnEveryDesktop, StartsByItselfAndEndsOnEsc)
{
    Start();
    int const first = WaitForLoop();
    ASSERT_GE(first, 0) << "the loop did not start";
    EXPECT_GE(WaitForSlot([&](int slot) { return slot == (first + 1) % 18; }), 0)
        << "the animation does not run";
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_P(OnEveryDesktop, DoubleClickEndsIt)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    x.Xdotool({ "mousemove", "--window", std::to_string(window), "400", "150" });
    x.Xdotool({ "click", "--repeat", "2", "--delay", "60", "1" });
    ExpectEndsWithSuccess();
}

TEST_P(OnEveryDesktop, CloseRequestEndsIt)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    x.SendCloseRequest(window);
    ExpectEndsWithSuccess();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OnEveryDesktop,
    testing::Values(
        WindowManager::openbox, WindowManager::metacity, WindowManager::icewm, WindowManager::none),
    [](auto const& row) { return xtest::Name(row.param); });

// On a screen narrower than the window, its left end stays on the screen: the title bar's start
// and the window manager's buttons there can be reached. Where it fits, it is centred.
TEST(SmallScreen, KeepsTheTitleBarsLeftEndOnScreen)
{
    xtest::XSession x(WindowManager::openbox, { 800, 600 });
    xtest::Process program({ xtest::Engine() }, x.Environment(), { "QT_QPA_PLATFORM" });
    auto const window = x.FindWindow(title, std::chrono::seconds(20), program.pid());
    ASSERT_TRUE(window) << program.Stderr();
    QRect const frame = x.FrameGeometry(*window);
    QRect const area = x.WorkArea();
    EXPECT_EQ(frame.left(), area.left());
    EXPECT_LE(std::abs(TwiceOffCentre(frame, area).y()), 2);
}

TEST_F(RealWindow, RunsByItselfThenStopsAndStepsThroughEveryFrame)
{
    Start();
    int const first = WaitForSlot([](int) { return true; });
    ASSERT_GE(first, 0) << "no frame painted";
    // The start pace is one frame a second.
    int const next = WaitForSlot([&](int slot) { return slot == (first + 1) % 18; });
    ASSERT_GE(next, 0) << "the animation did not start by itself";

    PointerToTopLeft();
    ASSERT_TRUE(WaitForFastPace());
    x.Xdotool({ "key", "slash" });
    int const stopped = WaitForStandstill();
    ASSERT_GE(stopped, 0);
    // Each "." steps one frame and stands there: at the fast pace a running engine would pass
    // through the expected frame too, but not stay on it.
    for (int step = 1; step <= 18; ++step) {
        x.Xdotool({ "key", "period" });
        int const expected = (stopped + step) % 18;
        EXPECT_EQ(WaitForSlot([&](int slot) { return slot == expected; }), expected)
            << "step " << step;
        ASSERT_EQ(WaitForStandstill(std::chrono::milliseconds(300)), expected)
            << "step " << step << " did not stand";
    }
    // Backwards with "/".
    x.Xdotool({ "key", "slash" });
    EXPECT_EQ(
        WaitForSlot([&](int slot) { return slot == (stopped + 17) % 18; }), (stopped + 17) % 18);

    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// At the start pace, a frame a second, "-" from a standstill turns the crank back two frames at
// once and then on backwards, "+" forwards likewise. The pointer stays off the window, so that no
// move sets a faster pace. The first change must be the double step; after it the test waits for
// the frame two further on, so a watcher that misses a frame on a busy machine still sees the way
// it turns.
TEST_F(RealWindow, RunsBackwardsAndForwardsOnKeys)
{
    x.Xdotool({ "mousemove", "0", "0" });
    Start();
    int const first = WaitForLoop();
    ASSERT_GE(first, 0);
    EXPECT_GE(WaitForSlot([&](int slot) { return slot == (first + 2) % 18; }), 0)
        << "the start does not run forwards";
    // A running engine changes its frame every second: one that holds a frame for twice as long
    // stands.
    auto const hold = std::chrono::milliseconds(2500);
    for (auto const& [key, way] : { std::pair { "minus", -1 }, std::pair { "plus", +1 } }) {
        SCOPED_TRACE(key);
        x.Xdotool({ "key", "slash" });
        int const stopped = WaitForStandstill(hold);
        ASSERT_GE(stopped, 0);
        x.Xdotool({ "key", key });
        int const direction = way;
        auto const slot_at = [&](int steps) { return (stopped + 18 + direction * steps) % 18; };
        EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), slot_at(2));
        EXPECT_EQ(
            WaitForSlot([&](int slot) { return slot == slot_at(4); }, std::chrono::seconds(15)),
            slot_at(4))
            << "it does not run on that way";
    }
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// Covered and uncovered, the window paints again exactly what it showed: the stopped frame
// inside the picture area's frame line, not an older picture.
TEST_F(RealWindow, ShowsTheSameFrameAgainAfterBeingCovered)
{
    int const stopped = StartAndStop();
    ASSERT_GE(stopped, 0);
    QImage const before
        = x.Grab(window, QRect(QPoint(0, 0), QSize(sizes::window_width, sizes::window_height)));
    for (int cover = 0; cover < 3; ++cover) {
        x.Cover(window, std::chrono::milliseconds(200));
        EXPECT_EQ(WaitForSlot([&](int slot) { return slot == stopped; }, std::chrono::seconds(2)),
            stopped);
    }
    EXPECT_EQ(x.Grab(window, QRect(QPoint(0, 0), QSize(sizes::window_width, sizes::window_height))),
        before);
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_F(RealWindow, AltF4ThroughTheWindowManagerEndsIt)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    x.Xdotool({ "key", "alt+F4" });
    ExpectEndsWithSuccess();
}

// Every start paints a frame by itself and answers "/" and Esc.
class StartReliability : public RealWindow, public testing::WithParamInterface<int> { };

TEST_P(StartReliability, TenStartsInARow)
{
    for (int start = 1; start <= 10; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_GE(StartAndStop(), 0) << "no frame painted, or did not stop";
        x.Xdotool({ "key", "Escape" });
        ExpectEndsWithSuccess();
        program.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Thirty, StartReliability, testing::Range(0, 3));

// An xdotool command that fails after it has typed a key is not tried again: the key would go
// out twice. The engine, stopped, steps one frame for it and no more.
TEST_F(RealWindow, AFailedInputCommandIsNotReplayed)
{
    int const stopped = StartAndStop();
    ASSERT_GE(stopped, 0);
    EXPECT_THROW(x.Xdotool({ "key", "period", "mousemove", "--window", "123456789", "1", "1" }),
        std::runtime_error);
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), (stopped + 1) % 18);
    EXPECT_EQ(WaitForStandstill(), (stopped + 1) % 18);
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST(NoDisplay, EndsAtOnceWithAMessage)
{
    xtest::Process program(
        { xtest::Engine() }, {}, { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" });
    auto const status = program.WaitExit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal";
    EXPECT_NE(program.Stderr().find("zaveth-engine: "), std::string::npos) << program.Stderr();
}

} // namespace
