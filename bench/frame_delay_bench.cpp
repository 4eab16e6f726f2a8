// SPDX-License-Identifier: MIT
// How closely the frame delay's busy count meets its nominal time of one microsecond a step.
// Prints, for each count, the median and the worst error of repeated runs.

#include "anim/step_counter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Row {
    std::uint64_t steps;
    int runs;
};

double Microseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

} // namespace

int main()
{
    anim::BusyMicrosecondCounter counter;
    std::printf("%10s %6s %14s %14s %14s\n", "steps", "runs", "nominal us", "median err us",
        "worst err us");
    for (auto [steps, runs] : { Row { 0, 5000 }, Row { 1, 5000 }, Row { 10000, 300 },
             Row { 10001, 300 }, Row { 1000001, 10 } }) {
        std::vector<double> errors;
        errors.reserve(static_cast<std::size_t>(runs));
        for (int run = 0; run < runs; ++run) {
            auto const start = std::chrono::steady_clock::now();
            counter.Count(steps);
            auto const elapsed = std::chrono::steady_clock::now() - start;
            errors.push_back(Microseconds(elapsed) - static_cast<double>(steps));
        }
        std::sort(errors.begin(), errors.end());
        double const median = errors[errors.size() / 2];
        double const worst = std::max(-errors.front(), errors.back());
        std::printf("%10llu %6d %14llu %14.3f %14.3f\n", static_cast<unsigned long long>(steps),
            runs, static_cast<unsigned long long>(steps), median, worst);
    }
}
