// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"

#include <algorithm>

namespace {

// Under a scale factor of 2, given outright or from a screen of 168 dpi (1.75 times the usual 96,
// which the program rounds to 2), the window is twice the size and every pixel of the picture is
// a 2 × 2 block: no smoothing, no fractions.
struct Density {
    char const* name;
    char const* scale_factor; // QT_SCALE_FACTOR, or nothing
    char const* resources; // what the desktop publishes, as xrdb would
};

class HighDensity : public testing::TestWithParam<Density> { };

TEST_P(HighDensity, WindowDoublesAndPictureStaysCrisp)
{
    xtest::XSession x(xtest::WindowManager::openbox, { 2400, 1000 });
    x.SetResources(GetParam().resources);
    auto environment = x.Environment();
    if (GetParam().scale_factor)
        environment["QT_SCALE_FACTOR"] = GetParam().scale_factor;
    xtest::Process program({ xtest::Engine() }, environment, { "QT_QPA_PLATFORM" });
    auto const window = x.FindWindow(xtest::title, std::chrono::seconds(10), program.pid());
    ASSERT_TRUE(window) << program.Stderr();
    EXPECT_EQ(x.ClientGeometry(*window).size(), QSize(1902, 602));

    // Whichever frame it shows, inside a frame two device pixels wide, is its picture with every
    // pixel doubled: the test waits for one the loop has shown, however long each stays on
    // screen. Slot 0 is the picture of the window's first paint; a loop whose pictures never
    // reached the screen would leave it there.
    std::array<QImage, 18> doubled;
    for (std::size_t slot = 0; slot < doubled.size(); ++slot)
        doubled[slot] = xtest::Frames()[slot].scaled(
            1898, 600, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QRect const inside(2, 2, 1898, 600);
    auto const shown_slot = [&] {
        QImage const shown = x.Grab(*window, inside);
        auto const found = std::find(doubled.begin(), doubled.end(), shown);
        return found == doubled.end() ? -1 : static_cast<int>(found - doubled.begin());
    };
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown_slot, [](int slot) { return slot != 0; }, std::chrono::seconds(20)),
        0)
        << "no frame of the loop shown pixel-doubled";
    x.Xdotool({ "key", "Escape" });
    auto const status = program.WaitExit(std::chrono::seconds(5));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, HighDensity,
    testing::Values(
        Density { "Two", "2", "" }, Density { "ScreenOf168Dpi", nullptr, "Xft.dpi:\t168\n" }),
    [](auto const& row) { return std::string(row.param.name); });

} // namespace
