// SPDX-License-Identifier: MIT
#include "anim/step_counter.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The count is the number of whole values 0, 1, 2 and so on that do not exceed k: 1.5 admits 0 and
// 1, so 2 steps. Negative zero compares equal to zero and still gives one step, while a negative k
// or NaN admits none.
TEST(DelaySteps, CountsFromZeroToKInclusive)
{
    // Expected where k is beyond what 64 bits can count; converting such a float to an integer
    // directly would be undefined behaviour.
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        float k;
        std::uint64_t steps;
    };
    for (auto [k, steps] : {
             Case { 1000000.0f, 1000001 },
             Case { 10000.0f, 10001 },
             Case { 0.5f, 1 },
             Case { 0.0f, 1 },
             Case { -0.0f, 1 },
             Case { 1.5f, 2 },
             Case { 2717.553f, 2718 },
             Case { -0.5f, 0 },
             Case { -140.0f, 0 },
             Case { std::nanf(""), 0 },
             Case { -std::numeric_limits<float>::infinity(), 0 },
             Case { std::numeric_limits<float>::infinity(), most },
             Case { std::numeric_limits<float>::max(), most },
         }) {
        EXPECT_EQ(anim::DelaySteps(k), steps) << "k " << k;
    }
}

// A clock that moves on by `tick` at every reading, and counts the readings.
struct SteppingClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<SteppingClock>;
    static constexpr bool is_steady = true;

    static time_point now()
    {
        // The reading is taken before the clock moves, so the first call returns the starting time
        // and the nth returns it plus n - 1 ticks.
        ++reads;
        time_point const reading = at;
        at += tick;
        return reading;
    }

    // Static because now() is, so the state outlives a case and each case must set all three
    // again.
    static inline time_point at {};
    static inline duration tick {};
    static inline std::uint64_t reads = 0;
};

// The count ends at the first reading of the clock at or past its start plus one microsecond a
// step: never sooner, and never a reading later.
TEST(BusyMicrosecondCounter, EndsAtTheFirstReadingPastItsSteps)
{
    using std::chrono::microseconds;
    using std::chrono::nanoseconds;
    struct Case {
        std::uint64_t steps;
        nanoseconds tick;
        std::uint64_t reads; // the start's, then one a pass of the wait
    };
    for (auto [steps, tick, reads] : {
             Case { 10000, microseconds(1), 1 + 10000 },
             Case { 10000, nanoseconds(300), 1 + 33334 }, // 33334 × 300 ns = 10000.2 µs
             Case { 1000001, microseconds(7), 1 + 142858 }, // 142858 × 7 µs = 1000006 µs
             Case { 1, microseconds(1), 1 + 1 },
             Case { 0, microseconds(1), 1 + 1 },
         }) {
        SCOPED_TRACE(testing::Message() << steps << " steps, " << tick.count() << " ns a reading");
        // Far from the clock's epoch, so a wait measured from the epoch instead of from its own
        // first reading would end too early and fail.
        SteppingClock::at = SteppingClock::time_point(std::chrono::hours(1000));
        SteppingClock::tick = tick;
        SteppingClock::reads = 0;
        auto const start = SteppingClock::at;
        anim::CountBusyMicroseconds<SteppingClock>(steps);
        EXPECT_EQ(SteppingClock::reads, reads);
        // The clock has already moved on past the last reading it gave, hence one tick back.
        auto const last = SteppingClock::at - tick;
        EXPECT_GE(last - start, microseconds(steps));
        // With no steps the reading before the last is the start itself, and a difference of 0 is
        // not less than 0.
        if (steps > 0) {
            EXPECT_LT(last - tick - start, microseconds(steps));
        }
    }
}

// On the real clock only the lower bound is checked, since the scheduler may hold the thread up
// for any length of time.
TEST(BusyMicrosecondCounter, TenThousandStepsTakeAtLeastTenMilliseconds)
{
    anim::BusyMicrosecondCounter counter;
    auto const start = std::chrono::steady_clock::now();
    counter.Count(10000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

} // namespace
