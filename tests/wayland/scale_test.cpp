// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"
#include "tests/wayland/nested_compositor.h"
#include "tests/wayland/on_compositor.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace {

using xtest::Process;

// Each compositor at a device scale of 2: the frames come from the program's own buffers, each
// pixel a 2 × 2 block, and go on changing.
class AtScaleTwo : public testing::TestWithParam<xtest::Compositor> { };

TEST_P(AtScaleTwo, FramesStayWholePixelBlocks)
{
    xtest::NestedCompositor compositor(GetParam(), 2);
    compositor.PointerTo({ 5, compositor.output().height() - 5 });
    Process program(
        compositor.ClientCommand(xtest::Engine()), compositor.ClientEnvironment(), { "DISPLAY" });
    std::optional<QPoint> const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no window at scale 2\n" << program.Stderr();
    auto const shown = [&] { return compositor.ShownSlot(*area); };
    int const first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(20));
    if (first < 0) {
        // Whether the window moved after it was found, or shows its frames otherwise than in
        // whole blocks where it is.
        std::optional<QPoint> const now = compositor.FindPictureArea();
        FAIL() << "no frame of whole 2 × 2 blocks where the picture was found, at " << area->x()
               << "," << area->y() << "; it is now "
               << (now ? std::to_string(now->x()) + "," + std::to_string(now->y())
                       : std::string("nowhere"))
               << "\n"
               << program.Stderr();
    }
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != first; }, std::chrono::seconds(20)),
        0)
        << "the frames stand";
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, AtScaleTwo, testing::ValuesIn(xtest::TriedCompositors()), xtest::CompositorName);

// Whole frames at the compositor's scale where the picture is now, changing.
void ExpectFramesGoOnAtScale(xtest::NestedCompositor& compositor, Process& program)
{
    int const scale = compositor.scale();
    std::optional<QPoint> area;
    int first = -1;
    auto const shown = [&] {
        if (!area || first < 0)
            area = compositor.FindPictureArea();
        return area ? compositor.ShownSlot(*area) : -1;
    };
    first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(30));
    ASSERT_GE(first, 0) << "no whole frame at scale " << scale << "\n" << program.Stderr();
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != first; }, std::chrono::seconds(10)),
        0)
        << "the frames stand at scale " << scale;
    ASSERT_TRUE(program.Running()) << program.Stderr();
}

// sway's output scale changed while the engine runs: the frames are made again at each new whole
// factor, each pixel a whole block of the output's, and go on changing.
TEST(WaylandLiveScale, SwaysOutputScaleChangesWhileItRuns)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 3);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(xtest::Engine()), compositor.ClientEnvironment(), { "DISPLAY" });
    for (int const scale : { 3, 2, 1, 3 }) {
        if (scale != compositor.scale())
            compositor.SetScale(scale);
        ExpectFramesGoOnAtScale(compositor, program);
        if (HasFatalFailure())
            return;
    }
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// The scale changed while the window is on a workspace not shown: Qt learns the new scale of its
// window and of the output at different moments, and the frames must still come back in place.
TEST(WaylandLiveScale, ChangedWhileOnAnotherWorkspace)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 3);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(xtest::Engine()), compositor.ClientEnvironment(), { "DISPLAY" });
    ExpectFramesGoOnAtScale(compositor, program);
    for (int const scale : { 2, 1, 3 }) {
        if (HasFatalFailure())
            return;
        compositor.Swaymsg("workspace 2");
        compositor.SetScale(scale);
        compositor.Swaymsg("workspace 1");
        ExpectFramesGoOnAtScale(compositor, program);
    }
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// Moved by the compositor between outputs of scales 1 and 2 while it runs: the frames are made
// anew at each output's scale, whole blocks on the one the window is on.
TEST(WaylandLiveScale, MovedBetweenOutputsOfTwoScales)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 2, 2);
    compositor.Swaymsg("output X11-1 scale 1");
    compositor.ExpectPictureAtScale(1);
    // On the first output, where the window opens, clear of where it opens.
    compositor.PointerTo({ 5, 5 });
    Process program(
        compositor.ClientCommand(xtest::Engine()), compositor.ClientEnvironment(), { "DISPLAY" });
    ExpectFramesGoOnAtScale(compositor, program);
    for (auto const& [output, scale] : { std::pair { "X11-2", 2 }, std::pair { "X11-1", 1 } }) {
        if (HasFatalFailure())
            return;
        compositor.Swaymsg(
            std::string("[app_id=org.zavethengine.zaveth_engine] move container to output ")
            + output);
        compositor.ExpectPictureAtScale(scale);
        ExpectFramesGoOnAtScale(compositor, program);
    }
    // sway leaves the keys with the workspace the window left.
    compositor.Swaymsg("[app_id=org.zavethengine.zaveth_engine] focus");
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// Qt's own scale factor on an output of scale 1: the frames are whole 2 × 2 blocks where the
// picture area is, and the pointer's place over the picture keeps its meaning, in the picture's
// own units: a click at its far corner turns mouse-stepping on, and a move down steps one frame
// forwards.
TEST(WaylandQtScaleFactor, TwoGivesWholeBlocksAndTheRightPlaces)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 3);
    compositor.SetScale(1);
    compositor.ExpectPictureAtScale(2);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    auto environment = compositor.ClientEnvironment();
    environment["QT_SCALE_FACTOR"] = "2";
    Process program(compositor.ClientCommand(xtest::Engine()), environment, { "DISPLAY" });
    auto const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no picture in whole 2 x 2 blocks\n" << program.Stderr();
    auto const shown = [&] { return compositor.ShownSlot(*area); };
    int const first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(20));
    ASSERT_GE(first, 0) << program.Stderr();
    compositor.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn(
        shown, std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    // A click near the picture's bottom right (940, 250 in its pixels) and a move down within
    // it. Mapped without Qt's factor, the click would fall beyond the window, mouse-stepping
    // would stay off, and the move would set the speed of an engine standing still.
    QPoint const at = *area + QPoint(2 + 1880, 2 + 500);
    compositor.ClickAt(at);
    compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y() + 60) });
    EXPECT_EQ(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != stopped; }, std::chrono::seconds(10)),
        (stopped + 1) % 18);
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

} // namespace
