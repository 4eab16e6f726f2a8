// SPDX-License-Identifier: MIT
#include "tests/anim/fake_window.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using anim_test::gathering_pumps;
using anim_test::Program;
using Log = std::vector<std::string>;

Log StartUpLog()
{
    Log log { "get 1", "show 0" };
    for (int j = 2; j <= 18; ++j) {
        log.push_back("get " + std::to_string(j));
        log.push_back("pump");
    }
    return log;
}

TEST(StartUp, GathersShowsFirstSlotThenPumpsOnceAfterEachFurtherSlot)
{
    Program program;
    program.Run(2);

    Log expected = StartUpLog();
    // Each pass: step, show, count the delay of the start value, pump.
    for (auto const* line :
        { "show 1", "count 1000001", "pump", "show 2", "count 1000001", "pump" })
        expected.push_back(line);
    expected.push_back("end");
    EXPECT_EQ(program.window.log, expected);
}

TEST(StartUp, FillsEverySlotFromItsHolder)
{
    Program program;
    program.Run(1);
    for (int slot = 0; slot < 18; ++slot)
        EXPECT_EQ(program.zaveth.pic[slot]->image, slot + 1);
}

TEST(StartUp, SetsOnlyRunFlagAndDelay)
{
    // Checked in the pump of the first pass.
    Program started;
    started.Run(1, [&](int pass) {
        if (pass != 1)
            return;
        auto const& z = started.zaveth;
        EXPECT_EQ(z.n, 1);
        EXPECT_EQ(z.k, 1000000.0f);
        EXPECT_EQ(z.l, 1);
        EXPECT_EQ(z.m, 0);
        EXPECT_EQ(z.mm, 0);
        EXPECT_EQ(z.nm, 0);
    });
}

TEST(StartUp, InputWhileGatheringIsOverwrittenForNAndK)
{
    Program program;
    program.window.on_pump = [&](int pump) {
        if (pump == 5) {
            program.zaveth.KeyPress(u'/');
            program.zaveth.MouseMove(2.0f, 3.0f);
        }
        if (pump == gathering_pumps + 2)
            program.zaveth.DblClick();
        if (pump > gathering_pumps + 2)
            throw anim_test::ProgramWentOn {};
    };
    try {
        program.zaveth.Activate();
    } catch (anim_test::ProgramEnded const&) {
    }
    // The stop and the pointer speed are gone: the loop runs forwards at the start pace.
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(program.window.counts, (std::vector<std::uint64_t> { 1000001, 1000001 }));
}

TEST(StartUp, ClickWhileGatheringLeavesMouseSteppingOnWithUnsetCopies)
{
    Program program;
    program.Run(4, [&](int pass) {
        if (pass == 0)
            program.zaveth.Click(); // the last gathering pump
        if (pass == 2)
            program.zaveth.Click(); // switches off, restoring the unset motion: stopped
    });
    EXPECT_EQ(program.zaveth.nm, 0);
    // Running forwards until the second click, then standing still on slot 2.
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 2, 2, 2 }));
    EXPECT_EQ(program.zaveth.n, 0);
}

TEST(StartUp, ExitsWhileGatheringEndTheProgramBeforeTheLoop)
{
    struct Exit {
        char const* name;
        void (*act)(anim::Morvane_Zaveth&);
    };
    auto const press_esc = [](anim::Morvane_Zaveth& z) { z.KeyPress(27); };
    auto const double_click = [](anim::Morvane_Zaveth& z) { z.DblClick(); };
    Exit const exits[] = { { "Esc", press_esc }, { "double-click", double_click } };
    for (auto [name, act] : exits) {
        Program program;
        program.window.on_pump = [&, act = act](int pump) {
            if (pump == 3)
                act(program.zaveth);
            if (pump > 3)
                throw anim_test::ProgramWentOn {};
        };
        EXPECT_THROW(program.zaveth.Activate(), anim_test::ProgramEnded) << name;
        EXPECT_EQ(program.window.pumps, 3) << name;
        EXPECT_EQ(program.window.shown, (std::vector<int> { 0 })) << name;
        EXPECT_TRUE(program.window.counts.empty()) << name;
        EXPECT_EQ(program.window.log.back(), "end") << name;
    }
}

TEST(FrameLoop, SecondActivationDoesNotNest)
{
    Program program;
    program.Run(3, [&](int pass) {
        if (pass == 0 || pass == 1)
            program.zaveth.Activate();
    });
    auto const& log = program.window.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "get 1"), 1);
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 2, 3 }));
}

TEST(FrameLoop, StoppedEngineShowsTheSameSlotEveryPass)
{
    Program program;
    program.Run(5, [&](int pass) {
        if (pass == 2)
            program.zaveth.KeyPress(u'*');
    });
    // "*" from the start state steps once more and stops.
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 2, 3, 3, 3 }));
}

TEST(FrameLoop, EachPassShowsOneSlotEvenWhenACommandMovesTwo)
{
    Program program;
    program.Run(6, [&](int pass) {
        if (pass == 1)
            program.zaveth.KeyPress(u'-');
        if (pass == 3)
            program.zaveth.KeyPress(u'+');
    });
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 17, 16, 0, 1, 2 }));
}

TEST(FrameLoop, LastCommandOfAPumpWins)
{
    Program program;
    program.Run(3, [&](int pass) {
        if (pass == 1) {
            program.zaveth.KeyPress(u'+');
            program.zaveth.KeyPress(u'-');
        }
    });
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 17, 16 }));
}

TEST(FrameLoop, DelayReadsKOnceForTheNextPass)
{
    Program program;
    program.Run(4, [&](int pass) {
        if (pass == 1)
            program.zaveth.MouseMove(1.0f, 1.0f); // k = 70
        if (pass == 2)
            program.zaveth.MouseMove(-1.0f, 2.0f); // dragged past the left edge: k < 0
    });
    EXPECT_EQ(program.window.counts, (std::vector<std::uint64_t> { 1000001, 71, 0, 0 }));
}

// A delay whose k changes while it counts still counts the steps of the k it started with: the
// change is for the next pass.
TEST(FrameLoop, DelayTakesKOnceWhenItsCountStarts)
{
    Program program;
    program.window.on_count = [&] {
        if (program.window.counts.size() == 1)
            program.zaveth.k = 5.0f;
    };
    program.Run(2);
    EXPECT_EQ(program.window.counts, (std::vector<std::uint64_t> { 1000001, 6 }));
}

TEST(FrameLoop, MouseSteppingStepsOneFrameAPassOfMoves)
{
    Program program;
    program.Run(6, [&](int pass) {
        auto& z = program.zaveth;
        if (pass == 1)
            z.Click();
        if (pass == 2)
            z.MouseMove(3.0f, 4.0f); // down from yyy 0: stops nothing, steps on from the start
        if (pass == 3) {
            z.MouseMove(3.0f, 3.0f); // only the last move of a pump counts: up, one back
            z.MouseMove(3.0f, 2.0f);
        }
    });
    EXPECT_EQ(program.LoopSlots(), (std::vector<int> { 1, 2, 3, 2, 2, 2 }));
    EXPECT_EQ(program.window.counts.back(), 10001u);
}

} // namespace
