// SPDX-License-Identifier: MIT
#include "tests/anim/fake_window.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Checks single calls of AdvanceFrame against a table: each row gives a motion, the command
// waiting in n, the net move of l and the motion left behind. The parameterised test writes a row
// into a fresh program's fields, makes one pass and compares the fields, from each of the 18
// slots. A last test makes repeated passes on one program, so that state carries over.
struct Motion {
    std::int16_t n, m, mm;
    bool operator==(Motion const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Motion const& motion)
{
    return out << "{n " << motion.n << ", m " << motion.m << ", mm " << motion.mm << "}";
}

constexpr Motion forwards_from_start { 1, 0, 0 }; // running, but mm still 0: no forward command yet
constexpr Motion forwards { 1, 0, 1 };
constexpr Motion backwards { 1, 1, 0 };
constexpr Motion stopped { 0, 0, 0 };

struct StepCase {
    char const* name;
    Motion before;
    std::int16_t command; // what the pass finds in n
    int change; // net change of l
    Motion after;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in StepCase's namespace.
void PrintTo(StepCase const& step, std::ostream* out)
{
    *out << step.name;
}

// One pass by the motion before it and the command found in n.
constexpr StepCase step_cases[] = {
    { "ForwardsNoCommand", forwards, 1, +1, forwards },
    { "ForwardsFromStartNoCommand", forwards_from_start, 1, +1, forwards_from_start },
    { "BackwardsNoCommand", backwards, 1, -1, backwards },
    { "StoppedNoCommand", stopped, 0, 0, stopped },
    { "BackFromForwards", forwards, -1, -2, backwards },
    { "BackFromForwardsFromStart", forwards_from_start, -1, -2, backwards },
    { "BackFromBackwards", backwards, -1, -2, backwards },
    { "BackFromStopped", stopped, -1, -2, backwards },
    { "OnFromForwards", forwards, 3, +2, forwards },
    { "OnFromForwardsFromStart", forwards_from_start, 3, +2, forwards },
    { "OnFromBackwards", backwards, 3, +2, forwards },
    { "OnFromStopped", stopped, 3, +2, forwards },
    { "StopBackFromForwards", forwards, -2, 0, stopped },
    { "StopBackFromBackwards", backwards, -2, 0, stopped },
    { "StopOnFromForwards", forwards, 2, 0, stopped },
    { "StopOnFromBackwards", backwards, 2, 0, stopped },
    { "StepBackWhenStopped", stopped, -2, -1, stopped },
    { "StepBackFromStart", forwards_from_start, -2, -1, stopped },
    { "StepOnWhenStopped", stopped, 2, +1, stopped },
    { "StepOnFromStart", forwards_from_start, 2, +1, stopped },
};

class StepTable : public testing::TestWithParam<StepCase> { };

// Every row at every slot, so the wrap at 0 and 17 is covered in both directions.
TEST_P(StepTable, OnePassFromEverySlot)
{
    StepCase const& step = GetParam();
    for (std::int16_t slot = 0; slot < 18; ++slot) {
        anim_test::Program program;
        auto& z = program.zaveth;
        z.l = slot;
        z.m = step.before.m;
        z.mm = step.before.mm;
        // The command takes the place of before.n, which is never written: rows from stopped and
        // from forwards_from_start with the same command start alike and must expect the same
        // result.
        z.n = step.command;

        z.AdvanceFrame();

        // Adding 18 keeps the dividend from going negative, where % would give a negative result:
        // slot 0 with change -2 gives 16, slot 17 with +2 gives 1.
        EXPECT_EQ(z.l, (slot + 18 + step.change) % 18) << "from slot " << slot;
        // The outer parentheses keep the macro from splitting its arguments at the commas within
        // the braces.
        EXPECT_EQ((Motion { z.n, z.m, z.mm }), step.after) << "from slot " << slot;
    }
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(AdvanceFrame, StepTable, testing::ValuesIn(step_cases),
    [](testing::TestParamInfo<StepCase> const& row) { return std::string(row.param.name); });

TEST(AdvanceFrame, FromTheStartStateTurnsOnceAndWraps)
{
    anim_test::Program program;
    auto& z = program.zaveth;
    z.n = 1;
    // Twenty passes go beyond one turn: pass 18 is back at slot 0, pass 20 at slot 2.
    for (int pass = 1; pass <= 20; ++pass) {
        z.AdvanceFrame();
        EXPECT_EQ(z.l, pass % 18);
    }
}

} // namespace
