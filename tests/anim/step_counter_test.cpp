// SPDX-License-Identifier: MIT
#include "step_counter.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(DelaySteps, CountsFromZeroToKInclusive)
{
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

TEST(BusyMicrosecondCounter, TenThousandStepsTakeAtLeastTenMilliseconds)
{
    anim::BusyMicrosecondCounter counter;
    auto const start = std::chrono::steady_clock::now();
    counter.Count(10000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

} // namespace
