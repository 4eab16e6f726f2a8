// SPDX-License-Identifier: MIT
#pragma once

#include "anim/morvane_zaveth.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace anim {

// The test's own picture: it only knows which holder it came from.
class Picture {
public:
    int image = 0;
};

} // namespace anim

namespace anim_test {

// Thrown by the fake's EndProgram so that a test leaves the endless loop the way the real program
// leaves it: from wherever it was called, never returning.
struct ProgramEnded { };

// Thrown by a test's pump when the program went on past the point where it should have ended:
// the test then fails instead of spinning in the endless loop.
struct ProgramWentOn { };

// Records every call the core makes into the window and into its step counter as one line
// ("show 3", "count 1000001", "pump", "end"), and lets a test act from inside a pump, the only
// place real input arrives. It spends no time on the counts.
class FakeWindow final : public anim::Window, public anim::StepCounter {
public:
    FakeWindow()
    {
        for (int j = 1; j <= 18; ++j)
            m_pictures[j - 1].image = j;
    }

    const anim::Picture& PictureOfImage(int j) override
    {
        log.push_back("get " + std::to_string(j));
        return m_pictures[j - 1];
    }

    void ShowPicture(const anim::Picture& picture) override
    {
        // Slots are 0-based, holders 1-based.
        shown.push_back(picture.image - 1);
        log.push_back("show " + std::to_string(picture.image - 1));
    }

    void PumpEvents() override
    {
        ++pumps;
        log.push_back("pump");
        if (on_pump)
            on_pump(pumps);
    }

    void Count(std::uint64_t steps) override
    {
        counts.push_back(steps);
        log.push_back("count " + std::to_string(steps));
        if (on_count)
            on_count();
    }

    [[noreturn]] void EndProgram() override
    {
        log.push_back("end");
        throw ProgramEnded {};
    }

    std::vector<std::string> log;
    std::vector<int> shown; // slots, in the order shown
    std::vector<std::uint64_t> counts;
    int pumps = 0;
    std::function<void(int pump)> on_pump; // called at the end of every pump, numbered from 1
    std::function<void()> on_count; // called while a count runs, after it has started

private:
    anim::Picture m_pictures[18];
};

// The number of pumps the start-up runs before the first pass of the frame loop.
constexpr int gathering_pumps = 17;

// The program with its fake window, run until a chosen number of loop passes has been seen.
struct Program {
    FakeWindow window;
    anim::Morvane_Zaveth zaveth { window, window };

    // Runs the start-up and `passes` passes of the loop, then ends the program from the pump of
    // the last pass. `during_pass(p)` runs in the pump at the end of pass p (1-based); with p = 0
    // it runs in the last gathering pump. A program that does not end there throws
    // ProgramWentOn from the next pump.
    void Run(int passes, std::function<void(int pass)> const& during_pass = {})
    {
        window.on_pump = [&, passes, during_pass](int pump) {
            int const pass = pump - gathering_pumps;
            if (pass > passes)
                throw ProgramWentOn {};
            if (pass >= 0 && during_pass)
                during_pass(pass);
            if (pass == passes)
                zaveth.DblClick();
        };
        try {
            zaveth.Activate();
        } catch (ProgramEnded const&) {
            return;
        }
    }

    // The slots shown by the loop's passes, without the one shown at start-up.
    std::vector<int> LoopSlots() const { return { window.shown.begin() + 1, window.shown.end() }; }
};

} // namespace anim_test
