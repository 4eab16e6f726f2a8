// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "window/window_placement.h"

#include <gtest/gtest.h>

namespace {

struct Placement {
    char const* name;
    QRect available;
    QMargins frame; // left, top, right, bottom
    QPoint client; // where the inside goes
};

class CentredClientPositionTest : public testing::TestWithParam<Placement> { };

// The 951 × 301 inside, with its frame, on screens and panels of several shapes.
TEST_P(CentredClientPositionTest, PlacesTheFramedWindow)
{
    auto const& [name, available, frame, client] = GetParam();
    EXPECT_EQ(
        CentredClientPosition(available, { sizes::window_width, sizes::window_height }, frame),
        client);
}

INSTANTIATE_TEST_SUITE_P(Screens, CentredClientPositionTest,
    testing::Values(
        // Without a frame the inside is centred: (1280 - 951) / 2 = 164.5, (1024 - 301) / 2 =
        // 361.5, the odd pixel going right and down.
        Placement { "NoFrame", { 0, 0, 1280, 1024 }, {}, { 164, 361 } },
        // openbox: 953 × 322 framed, centred at 163, 351; the inside one and twenty in.
        Placement { "ThinFrame", { 0, 0, 1280, 1024 }, { 1, 20, 1, 1 }, { 164, 371 } },
        // A panel at the bottom leaves 998 rows.
        Placement { "PanelBelow", { 0, 0, 1280, 998 }, { 5, 24, 5, 5 }, { 164, 358 } },
        Placement { "PanelAtLeft", { 48, 0, 1232, 1024 }, { 5, 24, 5, 5 }, { 188, 371 } },
        // Too wide: the frame's left end on the screen; too tall: its top.
        Placement { "Narrow", { 0, 0, 800, 600 }, { 1, 20, 1, 1 }, { 1, 159 } },
        Placement { "Low", { 0, 0, 1280, 200 }, { 1, 20, 1, 1 }, { 164, 20 } },
        Placement { "NarrowAtOffset", { 1920, 30, 800, 570 }, { 1, 20, 1, 1 }, { 1921, 174 } }),
    [](auto const& row) { return std::string(row.param.name); });

} // namespace
