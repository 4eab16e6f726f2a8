// SPDX-License-Identifier: MIT
#include "chores_during_delay.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records what it is asked to count, and counts nothing.
class RecordingCounter final : public anim::StepCounter {
public:
    void Count(std::uint64_t steps) override { counted.push_back(steps); }
    std::vector<std::uint64_t> counted;
};

constexpr auto last
    = static_cast<std::uint64_t>((ChoresDuringDelay::interval + ChoresDuringDelay::margin).count());

// Where the window has no chores, or the delay is too short for one, the animation's counter
// spends the whole delay, as it would without the window in between.
TEST(ChoresDuringDelay, ShortDelaysAndNoChoresPassStraightThrough)
{
    RecordingCounter counter;
    ChoresDuringDelay delay(counter);
    delay.Count(1000000);
    int chores = 0;
    delay.Serve([&] { ++chores; });
    delay.Count(0);
    delay.Count(last);
    EXPECT_EQ(counter.counted, (std::vector<std::uint64_t> { 1000000, 0, last }));
    EXPECT_EQ(chores, 0);
}

// A longer delay serves the chores in it and leaves the animation's counter its last moments,
// once a delay: the delay lasts its steps in microseconds, not the chores on top of them.
TEST(ChoresDuringDelay, ChoresTakeTheirTimeOutOfTheDelay)
{
    RecordingCounter counter;
    ChoresDuringDelay delay(counter);
    int chores = 0;
    delay.Serve([&] { ++chores; });
    std::uint64_t const steps = 5 * last;
    auto const start = std::chrono::steady_clock::now();
    delay.Count(steps);
    auto const spent = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(counter.counted.size(), 1u);
    EXPECT_LE(counter.counted.front(), last);
    EXPECT_GE(chores, 1);
    // The chores and the spinning between them took the rest: together at least the delay's
    // steps, once the counter (which here spends nothing) has had its part.
    EXPECT_GE(static_cast<std::uint64_t>(spent.count()) + counter.counted.front(), steps);
}

} // namespace
