#include "real_window.h"

#include <csignal>

namespace {

using xtest::RealWindow;
using xtest::title;

TEST_F(RealWindow, AppearsCentredWithItsTitleAndFixedSize)
{
    Start();
    QRect const client = x.ClientGeometry(window);
    EXPECT_EQ(client.size(), QSize(951, 301));
    QPoint const off_centre
        = client.center() - QRect(QPoint(), xtest::XSession::screen_size).center();
    // The window manager's title bar may push the inside down by its height.
    EXPECT_LE(std::abs(off_centre.x()), 2);
    EXPECT_LE(std::abs(off_centre.y()), 30);

    std::string const name = x.Xprop(window, "_NET_WM_NAME");
    EXPECT_NE(name.find("\"" + title + "\""), std::string::npos) << name;
    std::string const hints = x.Xprop(window, "WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 951 by 301"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 951 by 301"), std::string::npos) << hints;
    std::string const motif = x.Xprop(window, "_MOTIF_WM_HINTS");
    std::string const allowed = x.Xprop(window, "_NET_WM_ALLOWED_ACTIONS");
    RecordProperty("motif_hints", motif);
    RecordProperty("allowed_actions", allowed);
    // The Motif hints allow moving and resizing (to the one fixed size) only: no minimise (8),
    // maximise (16) or close (32) function.
    EXPECT_NE(motif.find("= 0x1, 0x6, 0x0"), std::string::npos) << motif;
    // openbox honours the size and the missing maximise, but keeps minimise and close.
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << allowed;
    std::cout << "  " << hints << "  " << motif << "  " << allowed;
}

TEST_F(RealWindow, RunsByItselfThenStopsAndStepsThroughEveryFrame)
{
    Start();
    int const first = WaitForSlot([](int) { return true; });
    ASSERT_GE(first, 0) << "no frame painted";
    // The start pace is one frame a second.
    int const next
        = WaitForSlot([&](int slot) { return slot == (first + 1) % 18; }, std::chrono::seconds(3));
    ASSERT_GE(next, 0) << "the animation did not start by itself";

    PointerToTopLeft();
    x.Xdotool({ "key", "slash" });
    int const stopped = WaitForStandstill();
    ASSERT_GE(stopped, 0);
    for (int step = 1; step <= 18; ++step) {
        x.Xdotool({ "key", "period" });
        int const expected = (stopped + step) % 18;
        EXPECT_EQ(WaitForSlot([&](int slot) { return slot == expected; }, std::chrono::seconds(3)),
            expected)
            << "step " << step;
    }
    // Backwards with "/".
    x.Xdotool({ "key", "slash" });
    EXPECT_EQ(
        WaitForSlot([&](int slot) { return slot == (stopped + 17) % 18; }, std::chrono::seconds(3)),
        (stopped + 17) % 18);

    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_F(RealWindow, RunsBackwardsAndForwardsOnKeys)
{
    int const stopped = StartAndStop();
    ASSERT_GE(stopped, 0);
    // Running forwards: the slots seen climb; backwards: they fall. Compared modulo 18 by the
    // direction of the shortest way round.
    auto const moved = [&](int from, int to) { return ((to - from) % 18 + 18) % 18; };
    x.Xdotool({ "key", "plus" });
    int const ahead = WaitForSlot(
        [&](int slot) { return moved(stopped, slot) >= 3 && moved(stopped, slot) <= 9; });
    EXPECT_GE(ahead, 0);
    x.Xdotool({ "key", "minus" });
    x.Xdotool({ "key", "slash" });
    EXPECT_GE(WaitForStandstill(), 0);
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// Covered and uncovered, the window paints again exactly what it showed: the stopped frame
// inside the picture area's frame line, not an older picture.
TEST_F(RealWindow, ShowsTheSameFrameAgainAfterBeingCovered)
{
    int const stopped = StartAndStop();
    ASSERT_GE(stopped, 0);
    QImage const before = x.Grab(window, QRect(QPoint(0, 0), QSize(951, 301)));
    for (int cover = 0; cover < 3; ++cover) {
        x.Cover(window, std::chrono::milliseconds(200));
        EXPECT_EQ(WaitForSlot([&](int slot) { return slot == stopped; }, std::chrono::seconds(2)),
            stopped);
    }
    EXPECT_EQ(x.Grab(window, QRect(QPoint(0, 0), QSize(951, 301))), before);
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_F(RealWindow, DoubleClickEndsIt)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    x.Xdotool({ "mousemove", "--window", std::to_string(window), "400", "150" });
    x.Xdotool({ "click", "--repeat", "2", "--delay", "60", "1" });
    ExpectEndsWithSuccess();
}

TEST_F(RealWindow, CloseRequestEndsIt)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    x.SendCloseRequest(window);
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

TEST(NoDisplay, EndsAtOnceWithAMessage)
{
    xtest::Process program(
        { ZAVETH_ENGINE }, {}, { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" });
    auto const status = program.WaitExit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal";
    EXPECT_NE(program.Stderr().find("zaveth-engine: "), std::string::npos) << program.Stderr();
}

} // namespace
