// SPDX-License-Identifier: MIT
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"
#include "tests/wayland/nested_compositor.h"

#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using xtest::Process;

// How the frames reach weston's output: counted in the program's own side of the protocol, the
// requests it sends on the surface it made for them.
struct FramesSurface {
    std::string id;
    int attaches = 0;
};

// libwayland up to 1.22 names an object "wl_surface@12", from 1.23 on "wl_surface#12": the
// older form is read from both.
std::string WithObjectsNamedAsOfOld(std::string const& protocol)
{
    auto const is_name
        = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
    std::string older = protocol;
    for (std::size_t at = older.find('#'); at != std::string::npos; at = older.find('#', at + 1)) {
        bool const names_an_object = at > 0 && is_name(older[at - 1]) && at + 1 < older.size()
            && older[at + 1] >= '0' && older[at + 1] <= '9';
        if (names_an_object)
            older[at] = '@';
    }
    return older;
}

FramesSurface FramesSurfaceIn(std::string const& written)
{
    // "wl_subcompositor@N.get_subsurface(new id wl_subsurface@M, wl_surface@S, wl_surface@P)"
    std::string const protocol = WithObjectsNamedAsOfOld(written);
    FramesSurface surface;
    auto const made = protocol.find(".get_subsurface(new id wl_subsurface@");
    if (made == std::string::npos)
        return surface;
    auto const start = protocol.find("wl_surface@", made);
    surface.id = protocol.substr(start, protocol.find(',', start) - start);
    for (auto at = protocol.find(surface.id + ".attach(wl_buffer@"); at != std::string::npos;
         at = protocol.find(surface.id + ".attach(wl_buffer@", at + 1))
        ++surface.attaches;
    return surface;
}

// The program in weston, written its side of the protocol, until it has shown a few frames.
class FramesInWeston : public testing::Test {
protected:
    void Run(std::map<std::string, std::string> extra = {})
    {
        compositor.PointerTo({ compositor.output().width() - 5, 5 });
        auto environment = compositor.ClientEnvironment();
        environment["WAYLAND_DEBUG"] = "client";
        environment.insert(extra.begin(), extra.end());
        program.emplace(compositor.ClientCommand(xtest::Engine()), environment,
            std::vector<std::string> { "DISPLAY" });
        auto const area = compositor.WaitForPictureArea(*program);
        ASSERT_TRUE(area) << "no window\n" << program->Stderr();
        int slot = xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
            [](int) { return true; }, std::chrono::seconds(20));
        for (int change = 0; change < 3; ++change) {
            slot = xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
                [&](int now) { return now != slot; }, std::chrono::seconds(10));
            ASSERT_GE(slot, 0) << "the frames stand\n" << program->Stderr().substr(0, 4000);
        }
        compositor.x.Xdotool({ "key", "Escape" });
        auto const status = program->WaitExit(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "Esc unanswered";
        EXPECT_EQ(*status, 0);
    }

    xtest::NestedCompositor compositor { xtest::Compositor::weston };
    std::optional<Process> program;
};

// Shown on the surface made for them: the frames seen changing are attached there, one by one.
TEST_F(FramesInWeston, GoOnTheirOwnSurface)
{
    Run();
    FramesSurface const surface = FramesSurfaceIn(program->Stderr());
    ASSERT_FALSE(surface.id.empty()) << "no surface of the frames' own";
    EXPECT_GE(surface.attaches, 4) << "frames seen changing, but not attached to " << surface.id;
}

// Shared memory that cannot be had, at each step of having it: the program says so once, and Qt
// paints the frames instead, which go on changing.
class SharedMemoryFailing : public FramesInWeston,
                            public testing::WithParamInterface<std::string> { };

TEST_P(SharedMemoryFailing, FallsBackToPainting)
{
    Run({ { "LD_PRELOAD", ZAVETH_FAILING_SHARED_MEMORY }, { "ZAVETH_FAIL", GetParam() },
        // The sanitizer's runtime need not come first: the shim only passes calls on.
        { "ASAN_OPTIONS", "verify_asan_link_order=0" } });
    std::string const said = "cannot share the frames with the Wayland compositor (" + GetParam();
    std::string const err = program->Stderr();
    auto const first = err.find(said);
    ASSERT_NE(first, std::string::npos) << "not said";
    EXPECT_EQ(err.find(said, first + 1), std::string::npos) << "said more than once";
    EXPECT_EQ(FramesSurfaceIn(err).attaches, 0) << "the frames' own surface was used all the same";
}

std::string FailingStep(testing::TestParamInfo<std::string> const& step)
{
    return step.param;
}

INSTANTIATE_TEST_SUITE_P(Wayland, SharedMemoryFailing,
    testing::Values("memfd_create", "ftruncate", "mmap"), FailingStep);

// A compositor that stops reading for seconds while the engine runs at its fastest: the program
// sends no frame until the compositor has drawn the one before, so nothing piles up in the
// connection, which a full socket would end; nor does its loop wait for the compositor: it runs on
// meanwhile. Once the compositor reads again, the frames go on.
TEST(NativeWaylandStalled, ACompositorThatStopsReadingDoesNotEndTheConnection)
{
    xtest::NestedCompositor compositor(xtest::Compositor::weston);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(xtest::Engine()), compositor.ClientEnvironment(), { "DISPLAY" });
    std::optional<QPoint> const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no window\n" << program.Stderr();
    auto const shown = [&] { return compositor.ShownSlot(*area); };
    ASSERT_GE(xtest::WaitForSlotOn(
                  shown, [](int slot) { return slot != 0; }, std::chrono::seconds(20)),
        0);
    // The pointer moved to the picture's top left: the fastest run, a frame every few
    // microseconds, from the end of the start pace's delay of a second, which the next change
    // shows. Five changes in two seconds after it show it runs faster than the start pace.
    int slot = shown();
    compositor.PointerTo(*area + QPoint(3, 3));
    compositor.x.Xdotool(
        { "mousemove", std::to_string(area->x() + 2), std::to_string(area->y() + 2) });
    slot = xtest::WaitForSlotOn(
        shown, [&](int now) { return now != slot; }, std::chrono::seconds(10));
    auto const started = std::chrono::steady_clock::now();
    for (int change = 0; change < 5; ++change)
        slot = xtest::WaitForSlotOn(
            shown, [&](int now) { return now != slot; }, std::chrono::seconds(10));
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "not fast";
    compositor.Freeze();
    // Seconds of passes, each wanting a new frame shown: the program's own time goes on while
    // weston reads nothing. A loop that waited on the stopped compositor would use none. Two
    // seconds of the processor come within the 20 s even where other work leaves the program a
    // tenth of one.
    // The time spent is reckoned one way for the wait and the check: counted to cpu + 2 and
    // then taken off again, it came out as 1.9999999999999998.
    double const cpu = program.CpuSeconds();
    auto const spent_now = [&] { return program.CpuSeconds() - cpu; };
    xtest::WaitFor([&] { return !program.Running() || spent_now() >= 2; }, std::chrono::seconds(20),
        std::chrono::milliseconds(50));
    double const spent = spent_now();
    compositor.Thaw();
    ASSERT_TRUE(program.Running()) << program.Stderr();
    EXPECT_GE(spent, 2) << "the program ran for " << spent
                        << " s of the processor in 20 s of weston stopped: its loop waited";
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    int const first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(20));
    ASSERT_GE(first, 0) << "no frame once the compositor reads again\n" << program.Stderr();
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown, [&](int now) { return now != first; }, std::chrono::seconds(20)),
        0)
        << "the frames stand";
    EXPECT_EQ(program.Stderr().find("rror"), std::string::npos) << program.Stderr();
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

} // namespace
