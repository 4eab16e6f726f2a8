// SPDX-License-Identifier: MIT
// The real window, the real frames and the real frame loop on the current display (X11, or a
// Wayland compositor), timed from inside through the loop's own step counter, which is called
// once a pass.
//
//     frame_loop_bench [--bar-by-window-system] running|stopped|verify|pace K [PASSES]
//
// running: the engine turns with k < 0, so no delay counts: the time of a pass is the loop's
//          own overhead (step, show, pump).
// stopped: the same with the engine stopped: the same picture is shown again every pass.
// verify:  running, and on every pass the pixel that tells the frame apart from its neighbours
//          is read back from the X server and compared with the frame of pic[l].
// pace K:  the real busy delay with k = K; the time of a pass is the frame period.
//
// --bar-by-window-system: the window as on X11, with no title bar of its own and no chores in its
// delays (on Wayland it then has no bar at all, and Qt paints the frames): the pace without the
// chores, for comparison.
//
// Prints one line: mode, passes, median and 5th/95th percentile µs per pass, wrong frames, and the
// memory the frames share with a Wayland compositor in KiB (0 elsewhere).

#include "base/end_now.h"
#include "base/sizes.h"
#include "frames/frame_pictures.h"
#include "window/main_window.h"
#include "window/picture_area.h"

#include <QApplication>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::string mode;
    MainWindow::TitleBarBy title_bar = WindowSystem::TitleBarOfThePlatform();
    float k = -1;
    int passes = 2000;
};

// For each slot, a pixel (inside the picture) whose colour differs from both neighbouring slots.
struct Probe {
    int x = 0, y = 0;
    unsigned long rgb = 0;
};

std::vector<Probe> FindProbes()
{
    std::vector<QImage> frames;
    for (int j = 1; j <= 18; ++j)
        frames.push_back(FramePicture(j).convertToFormat(QImage::Format_RGB32));
    std::vector<Probe> probes(18);
    for (int slot = 0; slot < 18; ++slot) {
        QImage const& here = frames[static_cast<std::size_t>(slot)];
        QImage const& before = frames[static_cast<std::size_t>((slot + 17) % 18)];
        QImage const& after = frames[static_cast<std::size_t>((slot + 1) % 18)];
        for (int y = 0;
             y < sizes::picture_height && probes[static_cast<std::size_t>(slot)].rgb == 0; ++y)
            for (int x = 0; x < sizes::picture_width; ++x)
                if (here.pixel(x, y) != before.pixel(x, y)
                    && here.pixel(x, y) != after.pixel(x, y)) {
                    probes[static_cast<std::size_t>(slot)] = { x, y, here.pixel(x, y) & 0xffffffu };
                    break;
                }
    }
    return probes;
}

class MeasuringCounter final : public anim::StepCounter {
public:
    explicit MeasuringCounter(Settings settings)
        : m_settings(std::move(settings))
    {
        m_times.reserve(static_cast<std::size_t>(m_settings.passes) + warmup + 1);
    }

    void Attach(MainWindow& window)
    {
        m_window = &window;
        if (m_settings.mode == "verify") {
            m_display = XOpenDisplay(nullptr);
            m_probes = FindProbes();
        }
    }

    void Count(std::uint64_t steps) override
    {
        auto& z = m_window->zaveth();
        if (m_calls == 0) {
            // The first pass counts the start value; from here on the bench sets the pace.
            z.k = m_settings.k;
            if (m_settings.mode == "stopped") {
                z.n = 0;
                z.m = 0;
                z.mm = 0;
            }
        } else {
            if (m_display)
                CheckScreen();
            m_busy.Count(steps);
        }
        m_times.push_back(Clock::now());
        if (++m_calls == m_settings.passes + warmup + 1)
            Report();
    }

private:
    static constexpr int warmup = 50;

    // Checks that the screen shows this pass's frame: the window puts it there when it is shown,
    // and waits for the server to have done so when it finishes showing (as every pump does).
    void CheckScreen()
    {
        m_window->pictureArea().FinishShowing();
        int const slot = m_window->zaveth().l;
        Probe const& probe = m_probes[static_cast<std::size_t>(slot)];
        QPoint const at = m_window->pictureArea().mapTo(m_window, QPoint(probe.x + 1, probe.y + 1));
        XImage* pixel
            = XGetImage(m_display, m_window->winId(), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
        if (!pixel || (XGetPixel(pixel, 0, 0) & 0xffffff) != probe.rgb)
            ++m_wrong;
        if (pixel)
            XDestroyImage(pixel);
    }

    [[noreturn]] void Report()
    {
        std::vector<double> periods;
        for (std::size_t i = warmup + 1; i < m_times.size(); ++i)
            periods.push_back(
                std::chrono::duration<double, std::micro>(m_times[i] - m_times[i - 1]).count());
        std::sort(periods.begin(), periods.end());
        auto const at = [&](double q) {
            return periods[static_cast<std::size_t>(q * static_cast<double>(periods.size() - 1))];
        };
        std::printf("%s %g %zu %.2f %.2f %.2f %d %ld\n", m_settings.mode.c_str(),
            static_cast<double>(m_settings.k), periods.size(), at(0.5), at(0.05), at(0.95), m_wrong,
            SharedFramesKiB());
        EndNow(EXIT_SUCCESS);
    }

    // The sizes of the mappings of the frames' shared memory file, as the kernel lists them.
    static long SharedFramesKiB()
    {
        std::ifstream maps("/proc/self/maps");
        long kib = 0;
        for (std::string line; std::getline(maps, line);) {
            if (line.find("zaveth-engine frames") == std::string::npos)
                continue;
            unsigned long from = 0;
            unsigned long to = 0;
            if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2)
                kib += static_cast<long>((to - from) / 1024);
        }
        return kib;
    }

    Settings m_settings;
    MainWindow* m_window = nullptr;
    anim::BusyMicrosecondCounter m_busy;
    std::vector<Clock::time_point> m_times;
    int m_calls = 0;
    int m_wrong = 0;
    Display* m_display = nullptr;
    std::vector<Probe> m_probes;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Settings settings;
    int next = 1;
    if (argc > next && std::string(argv[next]) == "--bar-by-window-system") {
        settings.title_bar = MainWindow::TitleBarBy::window_system;
        ++next;
    }
    if (argc <= next) {
        std::fprintf(stderr,
            "usage: frame_loop_bench [--bar-by-window-system] running|stopped|verify|pace K "
            "[PASSES]\n");
        return 2;
    }
    settings.mode = argv[next++];
    if (settings.mode == "pace") {
        if (argc <= next)
            return 2;
        settings.k = std::strtof(argv[next++], nullptr);
        settings.passes = 20;
    }
    if (argc > next)
        settings.passes = std::atoi(argv[next]);

    MeasuringCounter counter(settings);
    MainWindow window(FramePicture, counter, settings.title_bar);
    counter.Attach(window);
    window.ShowCentred();
    // A compositor with no seat (weston's headless one, where the Wayland rows are measured)
    // activates no window: there the loop starts once the window is on its output.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        while (!window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        window.WaitForFirstActivation();
    }
    window.RunAnimation();
}
