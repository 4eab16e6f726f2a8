// SPDX-License-Identifier: MIT
#include "tests/anim/fake_window.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using anim_test::Program;
using anim_test::ProgramEnded;

// A value no handler ever writes, to see whether a key left n alone.
constexpr std::int16_t untouched = 7;

TEST(KeyPress, CharactersAsCommands)
{
    struct Key {
        char16_t code;
        std::int16_t n;
    };
    for (auto [code, n] : {
             Key { u'-', -1 },
             Key { u'+', 3 },
             Key { u',', 3 },
             Key { u'/', -2 },
             Key { u'*', 2 },
             Key { u' ', 2 },
             Key { u'.', 2 },
         }) {
        Program program;
        auto& z = program.zaveth;
        z.n = untouched;
        z.KeyPress(code);
        EXPECT_EQ(z.n, n) << "code " << static_cast<int>(code);
        EXPECT_EQ(z.l, 0);
        EXPECT_EQ(z.m, 0);
        EXPECT_EQ(z.mm, 0);
        EXPECT_EQ(z.k, 0.0f);
        EXPECT_EQ(z.nm, 0);
    }
}

// Every 16-bit code: only the seven command characters change n, and nothing else changes:
// letters of either case, digits, other punctuation, control characters, look-alikes from other
// scripts (the minus sign, the full-width plus) and the ends of the range do nothing.
TEST(KeyPress, EveryOtherCodeDoesNothing)
{
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (code == 27)
            continue;
        Program program;
        auto& z = program.zaveth;
        z.n = untouched;
        z.KeyPress(static_cast<std::uint16_t>(code));
        bool const command = code == u'-' || code == u'+' || code == u',' || code == u'/'
            || code == u'*' || code == u' ' || code == u'.';
        ASSERT_EQ(z.n != untouched, command) << "code " << code;
        ASSERT_EQ((std::array { z.l, z.m, z.mm, z.nm, z.n1, z.m1, z.mm1 }),
            (std::array<std::int16_t, 7> {}))
            << "code " << code;
        ASSERT_EQ(z.k, 0.0f);
        ASSERT_TRUE(program.window.log.empty()) << "code " << code;
    }
}

TEST(KeyPress, EscEndsTheProgramAndChangesNothing)
{
    Program program;
    program.zaveth.n = untouched;
    EXPECT_THROW(program.zaveth.KeyPress(27), ProgramEnded);
    EXPECT_EQ(program.window.log, (std::vector<std::string> { "end" }));
    EXPECT_EQ(program.zaveth.n, untouched);
}

TEST(DblClick, EndsTheProgram)
{
    Program program;
    EXPECT_THROW(program.zaveth.DblClick(), ProgramEnded);
    EXPECT_EQ(program.window.log, (std::vector<std::string> { "end" }));
}

TEST(MouseMove, SetsSpeedFromThePointerWhenMouseSteppingIsOff)
{
    struct Move {
        float x, y, k;
    };
    for (auto [x, y, k] : {
             Move { 0.0f, 5.0f, 0.0f }, // left edge
             Move { 5.0f, 0.0f, 0.0f }, // top edge
             Move { 1.0f, 1.0f, 70.0f },
             Move { 0.5f, 0.25f, 8.75f },
             Move { -1.0f, 2.0f, -140.0f }, // dragged past the left edge
             Move { 2.0f, -0.5f, -70.0f }, // dragged above the top edge
             Move { -2.0f, -3.0f, 420.0f }, // past both: positive again
             // Rounded once from the double product; rounding the float X × 70 first would give
             // 2717.552734375.
             Move { 7.381982803344727f, 5.259045600891113f, 2717.552978515625f },
         }) {
        Program program;
        auto& z = program.zaveth;
        z.n = untouched;
        z.MouseMove(x, y);
        EXPECT_EQ(z.k, k) << "at " << x << ", " << y;
        EXPECT_EQ(z.n, untouched);
        EXPECT_EQ(z.yyy, 0.0f);
    }
}

TEST(MouseMove, SteppingCommandsCompareWithThePreviousHeight)
{
    struct Move {
        float yyy_before, y;
        std::int16_t n;
    };
    for (auto [yyy_before, y, n] : {
             Move { 0.0f, 3.0f, 2 }, // the first move compares with the unset 0
             Move { 0.0f, 0.0f, 2 }, // same height counts as down
             Move { 0.0f, -0.5f, -2 }, // dragged above the area on the first move
             Move { 4.0f, 5.0f, 2 },
             Move { 4.0f, 3.9f, -2 },
             Move { 4.0f, 4.0f, 2 },
         }) {
        Program program;
        auto& z = program.zaveth;
        z.nm = 1;
        z.yyy = yyy_before;
        z.k = 123.0f;
        z.MouseMove(9.0f, y);
        EXPECT_EQ(z.n, n) << "from " << yyy_before << " to " << y;
        EXPECT_EQ(z.k, 10000.0f);
        EXPECT_EQ(z.yyy, y);
    }
}

TEST(Click, SecondClickRestoresExactlyTheSavedMotion)
{
    struct Saved {
        std::int16_t n, m, mm;
    };
    for (auto [n, m, mm] : {
             Saved { 1, 0, 0 },
             Saved { 1, 0, 1 },
             Saved { 1, 1, 0 },
             Saved { 0, 0, 0 },
             Saved { 3, 1, 0 }, // a command not yet acted on
             Saved { -2, 0, 1 },
         }) {
        Program program;
        auto& z = program.zaveth;
        z.n = n;
        z.m = m;
        z.mm = mm;
        z.Click();
        EXPECT_EQ(z.nm, 1);
        EXPECT_EQ(z.n, n); // switching on alone changes no motion
        z.MouseMove(1.0f, 5.0f);
        z.n = 0; // as a pass acting on the stepping command would leave it
        z.m = 0;
        z.mm = 0;
        z.Click();
        EXPECT_EQ(z.nm, 0);
        EXPECT_EQ(z.n, n);
        EXPECT_EQ(z.m, m);
        EXPECT_EQ(z.mm, mm);
        EXPECT_EQ(z.k, 10000.0f); // not restored: the last move's value stays
    }
}

TEST(Click, KeepsHeightAcrossModeChanges)
{
    Program program;
    auto& z = program.zaveth;
    z.Click();
    z.MouseMove(1.0f, 6.0f);
    z.Click();
    z.MouseMove(1.0f, 2.0f); // off: speed only
    EXPECT_EQ(z.yyy, 6.0f);
    z.Click();
    z.MouseMove(1.0f, 5.0f); // compared with 6, not with 2
    EXPECT_EQ(z.n, -2);
}

} // namespace
