// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"

namespace {

using xtest::Process;
using xtest::WindowManager;
using xtest::XSession;

class ScreenDepth : public testing::TestWithParam<int> { };

// On a screen of 16 bits a pixel (5 for red and blue, 6 for green) and one of 30 (10 each), the
// frames show as the screen can show them, and Esc still ends the program.
TEST_P(ScreenDepth, ShowsTheFramesAndEndsOnEsc)
{
    XSession x(WindowManager::openbox, XSession::screen_size, {}, GetParam());
    Process program({ xtest::Engine() }, x.Environment(), { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY" });
    auto const window = x.FindWindow(xtest::title, std::chrono::seconds(20), program.pid());
    ASSERT_TRUE(window) << program.Stderr();
    std::array<QImage, 18> expected;
    for (std::size_t slot = 0; slot < expected.size(); ++slot)
        expected[slot] = x.AsOnScreen(xtest::Frames()[slot]);
    auto const shown_slot = [&] {
        QImage const shown = x.Grab(*window, xtest::picture_inside);
        for (std::size_t slot = 0; slot < expected.size(); ++slot)
            if (shown == expected[slot])
                return static_cast<int>(slot);
        return -1;
    };
    // The loop runs: a frame other than the start-up's first.
    int const slot = xtest::WaitForSlotOn(
        shown_slot, [](int shown) { return shown > 0; }, std::chrono::seconds(20));
    EXPECT_GT(slot, 0) << "no frame shown as the screen can show it";
    x.Xdotool({ "key", "Escape" });
    auto const status = program.WaitExit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Bits, ScreenDepth, testing::Values(16, 30));

// An 8-bit screen takes its 256 colours from a colour map, and Qt cannot paint there: the program
// says so once, at start, and ends with status 1.
TEST(EightBitScreen, EndsAtStartSayingWhy)
{
    XSession x(WindowManager::openbox, XSession::screen_size, {}, 8);
    Process program({ xtest::Engine() }, x.Environment(), { "QT_QPA_PLATFORM", "WAYLAND_DISPLAY" });
    auto const status = program.WaitExit(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 1);
    std::string const err = program.Stderr();
    EXPECT_NE(err.find("zaveth-engine: the screen shows 8-bit colour; the frames need a screen of "
                       "16 bits a pixel or more"),
        std::string::npos)
        << err;
    EXPECT_EQ(err.find("QPainter"), std::string::npos) << err;
}

} // namespace
