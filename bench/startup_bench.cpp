// SPDX-License-Identifier: MIT
// Start-up against a minimal Qt window: for each program, the time from starting it to its first
// picture on screen, as seen by polling the X server, and the peak resident memory of the run.
//
//     startup_bench ZAVETH_ENGINE MINIMAL_WINDOW [RUNS]
//
// Runs on its own private Xvfb with openbox, starting the two programs in turn. A timed run looks
// only at one pixel of the screen, where a first run found the program's picture, every 250 µs:
// walking the window tree to find the window, or asking for the pixel without a pause, kept the
// X server busy for the bench while the program under test waited on it. Prints one line
// per program: name, runs, median milliseconds to the first picture, median peak resident KiB,
// and the KiB of X server memory the program adds while it runs; then the median of the ratios of
// each run's two times, with their lower and upper quartiles.

#include "frames/frame_pictures.h"
#include "tests/session/x_session.h"
#include "window/main_window.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Target {
    std::string name;
    std::string path;
    std::string title;
    QPoint probe; // window coordinates
    QRgb colour;
};

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts the target on `x` into `program` and waits until its first picture is on screen. Says
// what it missed and returns false when the window or the picture does not come.
bool StartUntilPictured(
    xtest::XSession& x, Target const& target, std::optional<xtest::Process>& program)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    program.emplace(std::vector<std::string> { target.path }, x.Environment(),
        std::vector<std::string> { "QT_QPA_PLATFORM" });
    auto const window = x.FindWindow(target.title, std::chrono::seconds(10), program->pid());
    if (!window) {
        std::fprintf(stderr, "%s: no window\n", target.name.c_str());
        return false;
    }
    while (x.Grab(*window, QRect(target.probe, QSize(1, 1))).pixel(0, 0) != target.colour) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s: no picture\n", target.name.c_str());
            return false;
        }
    }
    return true;
}

// Waits until the screen at `on_screen` shows the target's picture (`shown`) or no longer does,
// looking every 250 µs; says so and returns false when that does not come.
bool WaitForScreen(xtest::XSession& x, Target const& target, QPoint on_screen, bool shown)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (
        (x.Grab(x.Root(), QRect(on_screen, QSize(1, 1))).pixel(0, 0) == target.colour) != shown) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s: %s\n", target.name.c_str(),
                shown ? "no picture" : "the picture stays after the program ended");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench ZAVETH_ENGINE MINIMAL_WINDOW [RUNS]\n");
        return 2;
    }
    int const runs = argc > 3 ? std::atoi(argv[3]) : 7;
    // A pixel of the left cylinder's end wall, one of the fixed parts: every frame has it, in
    // bright green, and the empty picture area has not. The start-up shows slot 0 only while it
    // gathers the rest, and a starved bench would miss it; whichever frame comes first counts.
    QImage const first = FramePicture(1);
    QPoint const wall(3, 150);
    QPoint const pin(519, 159);
    std::vector<Target> const targets {
        { "zaveth-engine", argv[1], MainWindow::title.toStdString(), wall + QPoint(1, 1),
            first.pixel(wall) | 0xff000000u },
        { "minimal Qt window", argv[2], "zaveth-minimal", pin, qRgb(255, 0, 0) },
    };

    // The X server's memory that each program adds while it runs (its frames kept in the server,
    // say), each on a fresh server, so that neither reuses what the other left.
    std::vector<long> server_kib;
    for (Target const& target : targets) {
        xtest::XSession fresh;
        long const before = fresh.ServerResidentKiB();
        std::optional<xtest::Process> program;
        if (!StartUntilPictured(fresh, target, program))
            return 1;
        // The start-up gathers the other frames after the first is shown.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        server_kib.push_back(fresh.ServerResidentKiB() - before);
        program->Signal(SIGTERM);
        program->WaitExit(std::chrono::seconds(5));
    }

    // The two programs alternate run by run, so that a change in the machine's load falls on
    // both alike; each pair gives one ratio, ours over the minimal window's. Which of the two
    // starts first alternates too: here the first of a pair comes up about 5 % slower than the
    // second, even when both are the same program.
    xtest::XSession x;
    // A program's window left on screen by the run before would be seen at once.
    x.SetRootBackground(qRgb(0, 0, 0));
    // Where on this screen each picture shows, from an untimed run: the windows open centred, at
    // the same place every time.
    std::vector<QPoint> on_screen;
    for (Target const& target : targets) {
        std::optional<xtest::Process> program;
        if (!StartUntilPictured(x, target, program))
            return 1;
        auto const window = x.FindWindow(target.title, std::chrono::seconds(10), program->pid());
        if (!window)
            return 1;
        on_screen.push_back(x.ClientGeometry(*window).topLeft() + target.probe);
        program->Signal(SIGTERM);
        program->WaitExit(std::chrono::seconds(5));
        if (!WaitForScreen(x, target, on_screen.back(), false))
            return 1;
    }
    std::vector<std::vector<double>> milliseconds(targets.size());
    std::vector<std::vector<long>> peaks(targets.size());
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t turn = 0; turn < targets.size(); ++turn) {
            std::size_t const t = run % 2 == 0 ? turn : targets.size() - 1 - turn;
            auto const start = std::chrono::steady_clock::now();
            std::optional<xtest::Process> program;
            program.emplace(std::vector<std::string> { targets[t].path }, x.Environment(),
                std::vector<std::string> { "QT_QPA_PLATFORM" });
            if (!WaitForScreen(x, targets[t], on_screen[t], true))
                return 1;
            milliseconds[t].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            // Let it settle into its loop before taking its peak.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            program->Signal(SIGTERM);
            program->WaitExit(std::chrono::seconds(5));
            peaks[t].push_back(program->PeakResidentKiB());
            // The server takes the window away after the program has gone, not when.
            if (!WaitForScreen(x, targets[t], on_screen[t], false))
                return 1;
        }
        ratios.push_back(milliseconds[0].back() / milliseconds[1].back());
    }
    for (std::size_t t = 0; t < targets.size(); ++t)
        std::printf("%s|%d|%.1f|%ld|%ld\n", targets[t].name.c_str(), runs, Median(milliseconds[t]),
            Median(peaks[t]), server_kib[t]);
    std::sort(ratios.begin(), ratios.end());
    std::printf("paired ratio|%d|%.2f|%.2f|%.2f\n", runs, Median(ratios), ratios[ratios.size() / 4],
        ratios[ratios.size() * 3 / 4]);
}
