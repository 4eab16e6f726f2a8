// SPDX-License-Identifier: MIT
#include "tests/wayland/on_compositor.h"

#include <QPoint>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace {

using xtest::OnCompositor;

TEST_P(OnCompositor, ShowsTheFramesAndAnswersKeysAndMouseStepping)
{
    Start();
    // Stopped: the same frame for over twice the start pace's second.
    compositor.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn([this] { return compositor.ShownSlot(*area); },
        std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    compositor.x.Xdotool({ "key", "period" });
    int const stepped = (stopped + 1) % 18;
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), stepped);

    // A click turns mouse-stepping on; a move down steps one frame forwards, one up one back.
    QPoint const at = *area + QPoint(400, 5);
    compositor.ClickAt(at);
    compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y() + 10) });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stepped; }), (stepped + 1) % 18);
    compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y()) });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot == stepped; }), stepped);

    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
    ExpectNoProtocolError();
}

TEST_P(OnCompositor, DoubleClickEndsIt)
{
    Start();
    compositor.ClickAt(*area + QPoint(400, 150), 2);
    ExpectEndsWithSuccess();
}

} // namespace
