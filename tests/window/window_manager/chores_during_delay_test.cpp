// SPDX-License-Identifier: MIT
#include "window/window_manager/chores_during_delay.h"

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

// A clock that moves on a microsecond each time it is read, as a busy loop sees time pass, and
// by as long as each chore takes.
struct FakeClock {
    ChoresDuringDelay::Clock::time_point now {};
    ChoresDuringDelay::Clock::time_point Read() { return now += std::chrono::microseconds(1); }
};

// A longer delay serves the chores in it and leaves the animation's counter its last moments,
// once a delay: the delay lasts its steps in microseconds, neither less nor the chores on top of
// them, however long each chore takes up to the time kept free at the end.
TEST(ChoresDuringDelay, ChoresTakeTheirTimeOutOfTheDelay)
{
    using std::chrono::microseconds;
    std::uint64_t const steps = 5 * last;
    for (microseconds const chore :
        { microseconds(0), microseconds(1500), ChoresDuringDelay::interval,
            ChoresDuringDelay::interval + ChoresDuringDelay::margin }) {
        SCOPED_TRACE(chore.count());
        RecordingCounter counter;
        FakeClock clock;
        ChoresDuringDelay delay(counter, [&] { return clock.Read(); });
        int chores = 0;
        delay.Serve([&] {
            ++chores;
            clock.now += chore;
        });
        auto const start = clock.now;
        delay.Count(steps);
        auto const spent = std::chrono::duration_cast<microseconds>(clock.now - start).count();
        ASSERT_EQ(counter.counted.size(), 1u);
        EXPECT_LE(counter.counted.front(), last);
        EXPECT_GE(chores, 1);
        // What the chores and the spinning between them took, and what the counter was left,
        // together make the delay's steps, to the few microseconds of reading the clock.
        auto const whole = static_cast<std::uint64_t>(spent) + counter.counted.front();
        EXPECT_GE(whole, steps);
        EXPECT_LE(whole, steps + 2);
    }
}

} // namespace
