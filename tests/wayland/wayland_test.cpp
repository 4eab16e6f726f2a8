// SPDX-License-Identifier: MIT
#include "nested_compositor.h"
#include "real_window.h"
#include "sizes.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <regex>
#include <thread>
#include <unistd.h>

namespace {

using xtest::Process;

// weston with a runtime folder of its own, where its socket is, and the environment that makes a
// Qt program its native Wayland client. It ends, and its folder goes, with this object.
class Weston {
public:
    Weston(std::string const& name, std::vector<std::string> const& options,
        std::map<std::string, std::string> environment)
        : m_runtime(std::filesystem::temp_directory_path()
            / ("zaveth-" + name + "-" + std::to_string(getpid())))
        , m_socket("zaveth-" + name)
    {
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
        environment["XDG_RUNTIME_DIR"] = m_runtime.string();
        std::vector<std::string> argv { "weston", "--socket=" + m_socket };
        argv.insert(argv.end(), options.begin(), options.end());
        m_weston.emplace(argv, environment, std::vector<std::string> { "WAYLAND_DISPLAY" });
    }

    ~Weston()
    {
        m_weston.reset();
        std::filesystem::remove_all(m_runtime);
    }

    Weston(Weston const&) = delete;
    Weston& operator=(Weston const&) = delete;

    std::map<std::string, std::string> ClientEnvironment() const
    {
        return { { "XDG_RUNTIME_DIR", m_runtime.string() }, { "WAYLAND_DISPLAY", m_socket },
            { "QT_QPA_PLATFORM", "wayland" } };
    }

    bool Listening() const { return std::filesystem::exists(m_runtime / m_socket); }
    std::string Stderr() const { return m_weston->Stderr(); }

private:
    std::filesystem::path m_runtime;
    std::string m_socket;
    std::optional<Process> m_weston;
};

// A Wayland compositor with no seat at all, weston's headless one: nothing ever gives a window
// the keyboard focus, so the window waits for its first activation for as long as it is open.
class HeadlessWeston {
public:
    HeadlessWeston()
        : m_weston("headless", { "--backend=headless-backend.so", "--no-config" }, {})
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_weston.Listening() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!m_weston.Listening())
            throw std::runtime_error("weston did not start: " + m_weston.Stderr());
    }

    std::map<std::string, std::string> Environment() const { return m_weston.ClientEnvironment(); }

private:
    Weston m_weston;
};

// The window comes up as a native Wayland client, named by the application id, and then waits
// asleep for an activation that never comes.
TEST(HeadlessWayland, WaitingForActivationCostsNoProcessor)
{
    HeadlessWeston weston;
    auto environment = weston.Environment();
    // The client's side of the protocol, written to standard error, shows when the window is up:
    // named, as a desktop's window, and committed after that.
    environment["WAYLAND_DEBUG"] = "client";
    Process program({ ZAVETH_ENGINE }, environment, { "DISPLAY" });
    auto const up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto const named = [&] { return program.Stderr().find(".set_app_id("); };
    while (named() == std::string::npos
        || program.Stderr().find(".commit()", named()) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), up) << "no window\n" << program.Stderr();
        ASSERT_TRUE(program.Running()) << program.Stderr();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(
        program.Stderr().find("set_app_id(\"org.zavethengine.zaveth_engine\")"), std::string::npos);

    double const before = program.CpuSeconds();
    auto const start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double const seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const share = (program.CpuSeconds() - before) / seconds;
    std::cout << "  processor use while waiting: " << share * 100 << " %\n";
    EXPECT_LT(share, 0.05);
    ASSERT_TRUE(program.Running()) << program.Stderr();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 128 + SIGTERM);
}

// The program as a native client of each compositor people run, nested in a private Xvfb.
class OnCompositor : public testing::TestWithParam<xtest::Compositor> {
protected:
    OnCompositor()
        : compositor(GetParam())
    {
    }

    // Starts the program and waits until its loop shows the frames.
    void Start()
    {
        RestPointer();
        program.emplace(compositor.ClientCommand(ZAVETH_ENGINE), Environment(),
            std::vector<std::string> { "DISPLAY" });
        area = compositor.WaitForPictureArea(*program);
        ASSERT_TRUE(area) << "no window\n" << program->Stderr();
        ASSERT_GE(WaitForSlot([](int slot) { return slot != 0; }, std::chrono::seconds(20)), 0)
            << "the loop did not start\n"
            << program->Stderr();
    }

    std::map<std::string, std::string> Environment() const
    {
        auto environment = compositor.ClientEnvironment();
        // A replayed failure can be followed request by request in the program's standard error.
        if (std::getenv("ZAVETH_TEST_PROTOCOL"))
            environment["WAYLAND_DEBUG"] = "client";
        return environment;
    }

    // The output's top-right corner: off the window at its one size, and over a title bar or a
    // panel when the window fills the output, never over the picture, where it would set the
    // speed.
    void RestPointer() { compositor.PointerTo({ compositor.output().width() - 5, 5 }); }

    // A compositor may show the window at a place between two states before it settles: where
    // the area shows no frame, it is looked for again.
    template <typename Wanted>
    int WaitForSlot(Wanted wanted, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return xtest::WaitForSlotOn(
            [this] {
                int const slot = compositor.ShownSlot(*area);
                if (slot >= 0)
                    return slot;
                if (auto const now = compositor.FindPictureArea())
                    area = now;
                return compositor.ShownSlot(*area);
            },
            wanted, timeout);
    }

    // Where to take hold of the title bar: its top row, above the picture's left part. Held there
    // and moved sideways, the pointer (which some compositors draw into their output) stays off
    // the picture area's frame, by which the area is found.
    QPoint Grip()
    {
        QImage const screen = compositor.Screen();
        QRgb const bar = screen.pixel(area->x() + 150, area->y() - 1);
        int top = area->y() - 1;
        while (top > 0 && screen.pixel(area->x() + 150, top - 1) == bar)
            --top;
        return { area->x() + 150, top };
    }

    // Waits until the window fills the output as the compositor made it, maximised or full
    // screen: black, the window's own, left of the picture, and with `no_bar`, above it too.
    bool WaitUntilItFills(bool no_bar)
    {
        return WaitUntilTheArea([&](QImage const& screen, QPoint) {
            return IsBlack(screen, { 10, area->y() + 150 })
                && (!no_bar || IsBlack(screen, *area + QPoint(400, -5)));
        });
    }

    // Waits until the window is back at its one size, from filling the output: the picture shows
    // elsewhere, or beside it the output's own background, or (where that background is black,
    // as sway's from 1.9 on, and the window comes back centred where its picture was) our own
    // bar sits right above the picture and ends at the window's edge.
    bool WaitUntilItIsBack()
    {
        return WaitUntilTheArea([&](QImage const& screen, QPoint before) {
            QPoint const bar_row = *area + QPoint(0, -5);
            QRgb const bar = screen.pixel(bar_row + QPoint(400, 0));
            bool const own_bar_on_top = !IsBlack(screen, bar_row + QPoint(400, 0))
                && screen.rect().contains(bar_row + QPoint(-10, 0))
                && screen.pixel(bar_row + QPoint(-10, 0)) != bar;
            return *area != before || !IsBlack(screen, { 10, area->y() + 150 }) || own_bar_on_top;
        });
    }

    static bool IsBlack(QImage const& screen, QPoint at)
    {
        return screen.rect().contains(at) && (screen.pixel(at) & 0xffffff) == 0;
    }

    // Waits until `wanted` holds for the screen with the picture area on it, where it was before.
    template <typename Wanted>
    bool WaitUntilTheArea(Wanted wanted)
    {
        QPoint const before = *area;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto const now = compositor.FindPictureArea()) {
                area = now;
                if (wanted(compositor.Screen(), before))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Waits until the compositor has dealt with every request made so far, with no fixed time:
    // a key sent now reaches the program after them, and the program shows it by turning the
    // engine backwards, where the picture was. It then turns it forwards again.
    void ThroughTheCompositor()
    {
        for (auto const& [key, way] : { std::pair { "minus", -1 }, std::pair { "plus", +1 } }) {
            compositor.x.Xdotool({ "key", key });
            int last = -1;
            bool turned = false;
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!turned && std::chrono::steady_clock::now() < deadline) {
                int const now = compositor.ShownSlot(*area);
                turned = last >= 0 && now == (last + 18 + way) % 18;
                if (now >= 0)
                    last = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_TRUE(turned) << "no step " << (way < 0 ? "backwards" : "forwards")
                                << " where the picture was, after '" << key << "'";
        }
    }

    // The frames go on changing, a few in a row, where the area is now: the loop runs and shows.
    void ExpectAnimating(char const* when)
    {
        area = compositor.FindPictureArea();
        ASSERT_TRUE(area) << "no picture " << when << "\n" << program->Stderr();
        int slot = WaitForSlot([](int) { return true; });
        ASSERT_GE(slot, 0) << "no frame " << when << "\n" << program->Stderr();
        for (int change = 0; change < 2; ++change) {
            slot = WaitForSlot([&](int now) { return now != slot; });
            ASSERT_GE(slot, 0) << "the frames stand " << when;
        }
        ASSERT_TRUE(program->Running()) << program->Stderr();
    }

    void ExpectNoProtocolError()
    {
        EXPECT_EQ(program->Stderr().find("rotocol error"), std::string::npos) << program->Stderr();
        EXPECT_EQ(program->Stderr().find("fatal error"), std::string::npos) << program->Stderr();
    }

    void ExpectEndsWithSuccess()
    {
        auto const status = program->WaitExit(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 0) << program->Stderr();
    }

    xtest::NestedCompositor compositor;
    std::optional<Process> program;
    std::optional<QPoint> area;
};

std::string CompositorName(testing::TestParamInfo<xtest::Compositor> const& info)
{
    return xtest::Name(info.param);
}

TEST_P(OnCompositor, ShowsTheFramesAndAnswersKeysAndMouseStepping)
{
    Start();
    // Stopped: the same frame for over twice the start pace's second.
    compositor.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn([this] { return compositor.ShownSlot(*area); },
        std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    compositor.x.Xdotool({ "key", "period" });
    int const stepped = (stopped + 1) % 18;
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), stepped);

    // A click turns mouse-stepping on; a move down steps one frame forwards, one up one back.
    QPoint const at = *area + QPoint(400, 5);
    compositor.ClickAt(at);
    compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y() + 10) });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stepped; }), (stepped + 1) % 18);
    compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y()) });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot == stepped; }), stepped);

    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
    ExpectNoProtocolError();
}

TEST_P(OnCompositor, DoubleClickEndsIt)
{
    Start();
    compositor.ClickAt(*area + QPoint(400, 150), 2);
    ExpectEndsWithSuccess();
}

// The window's own title bar is the only one: right above the picture area, the width of the
// window, in one colour but for the title's text, whose last part, "ESC to Quit", is drawn in the
// bar's right third. Above it the output shows what it shows without the window: no bar of the
// compositor's.
TEST_P(OnCompositor, OneTitleBarWithTheWholeTitle)
{
    Start();
    RestPointer();
    int const scale = compositor.scale();
    // The window as it stands once the compositor has done showing it (mutter fades it in): the
    // strip above the picture the same in two looks a little apart.
    QRect const strip(area->x(), std::max(0, area->y() - 100),
        sizes::window_width * compositor.scale(), area->y() - std::max(0, area->y() - 100));
    QImage screen = compositor.Screen();
    auto const settled = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (QImage before; before.isNull() || before.copy(strip) != screen.copy(strip);) {
        if (std::chrono::steady_clock::now() > settled)
            break;
        before = screen;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        screen = compositor.Screen();
    }
    QRgb const bar = screen.pixel(area->x() + scale, area->y() - scale);
    int top = area->y() - scale;
    while (top > 0 && screen.pixel(area->x() + scale, top - 1) == bar)
        --top;
    int const height = area->y() - top;
    ASSERT_GE(height, 12 * scale) << "no title bar of the window's own";
    QRect const title(area->x(), top, sizes::title_bar_width * scale, height);
    auto const drawn = [&](int from, int to) {
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left() + from * scale; x < title.left() + to * scale; ++x)
                if (screen.pixel(x, y) != bar)
                    return true;
        return false;
    };
    int const third = sizes::title_bar_width / 3;
    EXPECT_TRUE(drawn(0, third)) << "nothing drawn in the bar's left third";
    EXPECT_TRUE(drawn(2 * third, sizes::title_bar_width - sizes::title_margin))
        << "the title is cut before its end";
    // The bar's last pixels are clear: the title fits, with room to spare.
    EXPECT_FALSE(drawn(sizes::title_bar_width - 5, sizes::title_bar_width))
        << "the title runs to the window's edge";
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
    // Once the window is gone (and any fading out of it done), what shows above where its bar
    // was is what showed with it there.
    int const above = std::max(0, top - 40);
    QRect const over(title.left(), above, title.width(), top - above);
    auto const gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (compositor.Screen().copy(over) != screen.copy(over)
        && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QImage const without = compositor.Screen();
    for (int y = over.top(); y <= over.bottom(); ++y)
        for (int x = over.left(); x <= over.right(); ++x)
            if (without.pixel(x, y) != screen.pixel(x, y)) {
                ADD_FAILURE() << "something drawn above the window's own title bar, first at " << x
                              << "," << y << ": " << std::hex << screen.pixel(x, y)
                              << " with the window, " << without.pixel(x, y) << " without";
                return;
            }
}

// Dragging the window's own title bar moves the window, as the compositor moves it, and the
// frames go on. The program asks the compositor to move it when it handles the press, at the end
// of the current frame's delay: from then on the window keeps its place relative to the pointer.
TEST_P(OnCompositor, DraggingTheTitleBarMovesTheWindow)
{
    Start();
    QPoint const start = *area;
    QPoint at = Grip();
    compositor.PointerTo(at);
    compositor.x.Xdotool({ "mousedown", "1" });
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto const moveTo = [&](QPoint to) {
        at = to;
        compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y()) });
    };
    // Until the window follows, the pointer keeps moving a little, back and forth.
    std::optional<QPoint> now = start;
    for (int step = 0; (!now || *now == start) && std::chrono::steady_clock::now() < deadline;
         ++step) {
        moveTo(at + (step % 20 < 10 ? QPoint(-3, 0) : QPoint(3, 0)));
        now = compositor.FindPictureArea();
    }
    ASSERT_TRUE(now && *now != start) << "the window did not move";
    // Once it moves, it goes where the pointer goes.
    auto const settled = [&] {
        std::optional<QPoint> previous;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            auto const found = compositor.FindPictureArea();
            if (found && found == previous)
                return *found;
            previous = found;
        }
        return QPoint(-1, -1);
    };
    moveTo(at + QPoint(-60, 50));
    QPoint const first = settled();
    moveTo(at + QPoint(-40, 0));
    QPoint const expected = first + QPoint(-40, 0);
    while (compositor.FindPictureArea() != expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    compositor.x.Xdotool({ "mouseup", "1" });
    area = compositor.FindPictureArea();
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, expected) << "at " << area->x() << "," << area->y() << ", not " << expected.x()
                               << "," << expected.y();
    RestPointer();
    ExpectAnimating("once moved");
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// Quick drags of the bar at the start pace, where a frame's delay lasts a second: pressed, moved
// 200 pixels and let go within a third of a second, each moves the window by the same 200 pixels,
// since the window asks the compositor to move it moments after the press, not at the delay's
// end, when the button is long up.
TEST_P(OnCompositor, QuickDragsOfTheBarAreNeverLost)
{
    Start();
    int whole = 0;
    for (int drag = 0; drag < 10; ++drag) {
        QPoint const start = *area;
        // Rested off the window afterwards, the pointer never hides the frame either.
        QPoint const grip = Grip();
        // Towards the wider room beside the window, clear of the output's edges, where some
        // compositors make a window stick.
        int const left = start.x();
        int const right = compositor.output().width() - (start.x() + sizes::window_width);
        int const by = right > left ? 200 : -200;
        compositor.PointerTo(grip);
        // A tenth of a second still, as a hand that takes hold, then 200 pixels in four moves and
        // let go: a quarter of a second from press to release.
        std::vector<std::string> command { "mousedown", "1", "sleep", "0.1" };
        for (int step = 0; step < 4; ++step)
            for (std::string const& part :
                { std::string("mousemove_relative"), std::string("--"), std::to_string(by / 4),
                    std::string("0"), std::string("sleep"), std::string("0.035") })
                command.push_back(part);
        command.insert(command.end(), { "mouseup", "1" });
        compositor.x.Xdotool(command);
        RestPointer();
        // Where the compositor starts the move from the pointer's place when the request comes,
        // rather than from the press, a loaded machine may cost it the first of the moves: the
        // window must still follow, most of the way and never lost.
        QPoint const expected = start + QPoint(by, 0);
        auto const followed = [&](std::optional<QPoint> const& now) {
            return now && now->y() == start.y() && (now->x() - start.x()) * by >= by * by / 2;
        };
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (
            compositor.FindPictureArea() != expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        area = compositor.FindPictureArea();
        ASSERT_TRUE(followed(area))
            << "drag " << drag << " of 10 was lost or went elsewhere: from " << start.x() << ","
            << start.y() << " to " << (area ? area->x() : -1) << "," << (area ? area->y() : -1);
        whole += *area == expected;
    }
    std::cout << "  drags that moved the window the whole 200 pixels: " << whole << " of 10\n";
    RestPointer();
    ExpectAnimating("after the drags");
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// A right-click on the bar opens the compositor's own menu of the window, where the desktop has
// one (GNOME's and KDE's): it shows beside the pointer, over a picture that stands still.
TEST_P(OnCompositor, RightClickOnTheBarShowsTheWindowMenu)
{
    if (compositor.compositor() != xtest::Compositor::mutter
        && compositor.compositor() != xtest::Compositor::kwin)
        GTEST_SKIP() << xtest::Name(compositor.compositor()) << " has no window menu";
    Start();
    compositor.x.Xdotool({ "key", "slash" });
    ASSERT_GE(xtest::WaitForStandstillOn([this] { return compositor.ShownSlot(*area); },
                  std::chrono::milliseconds(2500), std::chrono::seconds(20)),
        0);
    QPoint const grip = *area + QPoint(300, -8);
    compositor.PointerTo(grip);
    QRect const beside(grip + QPoint(2, 12), QSize(120, 60));
    QImage const before = compositor.Screen().copy(beside);
    compositor.x.Xdotool({ "click", "3" });
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shown = compositor.Screen().copy(beside) != before;
    }
    EXPECT_TRUE(shown) << "no menu beside the pointer";
    ASSERT_TRUE(program->Running()) << program->Stderr();
    // Esc closes the menu; once the window has the keys again, Esc ends the program.
    auto const ended = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program->Running() && std::chrono::steady_clock::now() < ended) {
        compositor.x.Xdotool({ "key", "Escape" });
        program->WaitExit(std::chrono::seconds(2));
    }
    ExpectEndsWithSuccess();
}

// The compositor's own maximise and full screen, each there and back, while the engine runs: the
// compositor may refuse (a window of one size), or make the window fill what it gives, and the
// window must then commit that size or be disconnected. The frames go on, centred on black, with
// no title bar in full screen.
TEST_P(OnCompositor, OwnMaximiseAndFullScreenKeepItRunning)
{
    Start();
    // A compositor that refuses leaves the window where it is.
    bool const maximises = compositor.Grants(xtest::NestedCompositor::State::maximised);
    compositor.ToggleMaximised();
    if (maximises) {
        EXPECT_TRUE(WaitUntilItFills(false)) << "not maximised";
    } else {
        ThroughTheCompositor();
        EXPECT_EQ(compositor.FindPictureArea(), area) << "moved by a request it refused";
    }
    ExpectAnimating("after maximising");
    compositor.ToggleMaximised();
    if (maximises) {
        EXPECT_TRUE(WaitUntilItIsBack()) << "not back from maximised\n" << program->Stderr();
    }
    ExpectAnimating("once back from maximised");

    bool const fills = compositor.Grants(xtest::NestedCompositor::State::full_screen);
    compositor.ToggleFullScreen();
    if (fills) {
        EXPECT_TRUE(WaitUntilItFills(true)) << "not full screen";
    } else {
        ThroughTheCompositor();
        EXPECT_EQ(compositor.FindPictureArea(), area) << "moved by a request it refused";
    }
    ExpectAnimating("full screen");
    compositor.ToggleFullScreen();
    if (fills) {
        EXPECT_TRUE(WaitUntilItIsBack()) << "not back from full screen";
    }
    ExpectAnimating("once back from full screen");
    ExpectNoProtocolError();

    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// Minimised, the window gets no word from the compositor that a frame was drawn: the loop must
// not wait for one. It runs on unseen, counting busily, and ends on a signal as ever.
TEST_P(OnCompositor, MinimisedItRunsOn)
{
    if (!compositor.CanMinimise())
        GTEST_SKIP() << xtest::Name(compositor.compositor()) << " has no minimise of its own";
    Start();
    compositor.Minimise();
    auto const hidden = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (compositor.FindPictureArea() && std::chrono::steady_clock::now() < hidden)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(compositor.FindPictureArea()) << "not minimised";
    double const cpu = program->CpuSeconds();
    auto const counted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program->Running() && program->CpuSeconds() < cpu + 0.5
        && std::chrono::steady_clock::now() < counted)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(program->Running()) << program->Stderr();
    EXPECT_GE(program->CpuSeconds(), cpu + 0.5) << "the loop stopped";
    ExpectNoProtocolError();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitExit(std::chrono::seconds(10)), 128 + SIGTERM);
}

// Maximised as soon as it is on screen, before its loop has begun, and restored while the engine
// stands still: the loop starts in the maximised window, and a step once it is back shows.
TEST_P(OnCompositor, MaximisedMidStartUpAndRestoredStandingStill)
{
    if (!compositor.Grants(xtest::NestedCompositor::State::maximised))
        GTEST_SKIP() << xtest::Name(compositor.compositor()) << " does not maximise it";
    RestPointer();
    program.emplace(compositor.ClientCommand(ZAVETH_ENGINE), Environment(),
        std::vector<std::string> { "DISPLAY" });
    area = compositor.WaitForPictureArea(*program);
    ASSERT_TRUE(area) << "no window\n" << program->Stderr();
    compositor.ToggleMaximised();
    ASSERT_TRUE(WaitUntilItFills(false)) << "not maximised";
    ExpectAnimating("started maximised");

    compositor.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn([this] { return compositor.ShownSlot(*area); },
        std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    compositor.ToggleMaximised();
    ASSERT_TRUE(WaitUntilItIsBack()) << "not restored\n" << program->Stderr();
    EXPECT_EQ(WaitForSlot([](int) { return true; }), stopped) << "restored at another frame";
    compositor.x.Xdotool({ "key", "period" });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), (stopped + 1) % 18);
    ExpectNoProtocolError();
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// The compositor's close (Alt+F4, sway's kill) ends the program as on X11.
TEST_P(OnCompositor, CompositorsCloseEndsIt)
{
    if (!compositor.CanClose())
        GTEST_SKIP() << xtest::Name(compositor.compositor()) << " has no close of its own";
    Start();
    compositor.Close();
    ExpectEndsWithSuccess();
}

INSTANTIATE_TEST_SUITE_P(Wayland, OnCompositor,
    testing::ValuesIn(std::vector<xtest::Compositor>(ZAVETH_COMPOSITORS)), CompositorName);

// The compositor's own requests in quick succession, at the start pace, where a frame's delay
// lasts a second: each must be answered at once, or the compositor decides the next on a state
// the window has not yet committed, and may then configure one that no window can meet.
class CompositorRequests : public OnCompositor {
protected:
    // The pace a sequence runs at: the start's 10^6 steps, or about 10^4 with the pointer at the
    // picture's bottom right.
    enum class Pace { start, fast };

    void StartAt(Pace pace)
    {
        Start();
        if (pace == Pace::fast)
            compositor.PointerTo(*area + QPoint(945, 298));
    }

    // After whatever the compositor did: running, with its frames changing on screen.
    void ExpectRunning(std::string const& what)
    {
        ASSERT_TRUE(program->Running()) << what << "\n" << program->Stderr();
        ExpectNoProtocolError();
        auto const found = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!compositor.FindPictureArea() && std::chrono::steady_clock::now() < found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ExpectAnimating(what.c_str());
    }

    // Running, and Esc answered at the end of the delay with success.
    void ExpectItSurvived(std::string const& what)
    {
        ExpectRunning(what);
        if (HasFatalFailure())
            return;
        compositor.x.Xdotool({ "key", "Escape" });
        auto const status = program->WaitExit(std::chrono::seconds(15));
        ASSERT_TRUE(status) << "Esc unanswered " << what;
        EXPECT_EQ(*status, 0) << what << "\n" << program->Stderr();
    }
};

// Weston's own bindings decide on the state the window last committed: maximise, full screen
// twice and maximise again, quicker than one frame's delay, left the window committing a size
// weston had not configured, which ended the program.
TEST_P(CompositorRequests, MaximiseFullScreenTwiceAndMaximiseWithinADelay)
{
    Start();
    compositor.ToggleMaximised();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    compositor.ToggleFullScreen();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    compositor.ToggleFullScreen();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    compositor.ToggleMaximised();
    ExpectItSurvived("after maximise, full screen, full screen, maximise");
}

// Un-maximising a window that is also full screen: weston then configures it full screen at
// 0 × 0, a size no window can take. Asked again, it decides on the states the window last
// committed, and configures the same once more.
TEST_P(CompositorRequests, UnmaximisedWhileFullScreen)
{
    if (!compositor.Grants(xtest::NestedCompositor::State::maximised)
        || !compositor.Grants(xtest::NestedCompositor::State::full_screen))
        GTEST_SKIP() << xtest::Name(compositor.compositor())
                     << " does not make the window both maximised and full screen";
    Start();
    compositor.ToggleMaximised();
    ASSERT_TRUE(WaitUntilItFills(false)) << "not maximised";
    compositor.ToggleFullScreen();
    ASSERT_TRUE(WaitUntilItFills(true)) << "not full screen";
    compositor.ToggleMaximised();
    ExpectRunning("un-maximised while full screen");
    compositor.ToggleMaximised();
    ExpectRunning("un-maximised again");
    compositor.ToggleFullScreen();
    ExpectItSurvived("once back from full screen");
}

// Seeded random sequences of the compositor's requests at random gaps, each in a new program:
// two in every run of the suite, one at each pace, from a new seed that it prints. Longer runs
// are measurements: ZAVETH_SOAK_SEQUENCES sets how many, ZAVETH_SOAK_SEED the first seed.
TEST_P(CompositorRequests, RandomSequencesLeaveItRunning)
{
    auto const from_environment = [](char const* name, unsigned fallback) {
        char const* value = std::getenv(name);
        return value ? static_cast<unsigned>(std::stoul(value)) : fallback;
    };
    unsigned const sequences = from_environment("ZAVETH_SOAK_SEQUENCES", 2);
    unsigned const first_seed = from_environment("ZAVETH_SOAK_SEED", std::random_device {}());
    // Each compositor's own requests, as its user makes them.
    std::vector<std::string> requests { "maximise", "full screen" };
    switch (compositor.compositor()) {
    case xtest::Compositor::weston:
        break;
    case xtest::Compositor::mutter:
        requests.insert(requests.end(), { "workspace below", "workspace above" });
        break;
    case xtest::Compositor::sway:
        // Aimed at the window, wherever the focus is: on an empty workspace sway has no
        // focused window to toggle.
        requests = { "[app_id=org.zavethengine.zaveth_engine] fullscreen toggle",
            "[app_id=org.zavethengine.zaveth_engine] floating toggle", "output * scale 2",
            "output * scale 1.5", "output * scale 1", "workspace 2", "workspace 1" };
        break;
    case xtest::Compositor::kwin:
        requests.emplace_back("keep above");
        break;
    }
    auto const make = [&](std::string const& request) {
        if (request == "maximise")
            compositor.ToggleMaximised();
        else if (request == "full screen")
            compositor.ToggleFullScreen();
        else if (request == "workspace below")
            compositor.WorkspaceBelow();
        else if (request == "workspace above")
            compositor.WorkspaceAbove();
        else if (request == "keep above")
            compositor.ToggleKeptAbove();
        else
            compositor.Swaymsg(request);
    };
    for (unsigned seed = first_seed; seed < first_seed + sequences; ++seed) {
        std::mt19937 random(seed);
        Pace const pace = seed % 2 ? Pace::fast : Pace::start;
        std::string played = "seed " + std::to_string(seed)
            + (pace == Pace::fast ? ", k about 10^4:" : ", k = 10^6:");
        std::cout << "  " << played << std::flush;
        StartAt(pace);
        int const length = std::uniform_int_distribution(3, 8)(random);
        for (int i = 0; i < length; ++i) {
            std::string const& request = requests[std::uniform_int_distribution<std::size_t>(
                0, requests.size() - 1)(random)];
            make(request);
            int const gap = std::uniform_int_distribution(0, 2000)(random);
            played += " " + request + ", " + std::to_string(gap) + " ms;";
            std::cout << " " << request << ", " << gap << " ms;" << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        }
        std::cout << "\n";
        // Back where the window can be seen whole.
        if (compositor.compositor() == xtest::Compositor::sway) {
            std::string const window = "[app_id=org.zavethengine.zaveth_engine] ";
            // Floated on an output narrower than itself, the window was made the output's width
            // by sway, and a floating window keeps its size: the window follows the size its
            // compositor gives it.
            for (std::string const& back :
                { std::string("workspace 1"), std::string("output * scale 1"),
                    window + "fullscreen disable", window + "floating enable",
                    window + "resize set width " + std::to_string(sizes::window_width),
                    window + "move position center" })
                compositor.Swaymsg(back);
        }
        if (compositor.compositor() == xtest::Compositor::mutter)
            for (int i = 0; i < length; ++i)
                compositor.WorkspaceAbove();
        ExpectItSurvived(played);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
        RestPointer();
    }
}

INSTANTIATE_TEST_SUITE_P(Wayland, CompositorRequests,
    testing::ValuesIn(std::vector<xtest::Compositor>(ZAVETH_COMPOSITORS)), CompositorName);

// A compositor that stops reading for seconds while the engine runs at its fastest: the program
// sends no frame until the compositor has drawn the one before, so nothing piles up in the
// connection, which a full socket would end. Once the compositor reads again, the frames go on.
TEST(NativeWaylandStalled, ACompositorThatStopsReadingDoesNotEndTheConnection)
{
    xtest::NestedCompositor compositor(xtest::Compositor::weston);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(ZAVETH_ENGINE), compositor.ClientEnvironment(), { "DISPLAY" });
    std::optional<QPoint> const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no window\n" << program.Stderr();
    auto const shown = [&] { return compositor.ShownSlot(*area); };
    ASSERT_GE(xtest::WaitForSlotOn(
                  shown, [](int slot) { return slot != 0; }, std::chrono::seconds(20)),
        0);
    // The pointer moved to the picture's top left: the fastest run, a frame every few
    // microseconds. Five changes in two seconds show it runs faster than the first pace.
    compositor.PointerTo(*area + QPoint(3, 3));
    compositor.x.Xdotool(
        { "mousemove", std::to_string(area->x() + 2), std::to_string(area->y() + 2) });
    auto const started = std::chrono::steady_clock::now();
    for (int change = 0, slot = -1; change < 5; ++change)
        slot = xtest::WaitForSlotOn(
            shown, [&](int now) { return now != slot; }, std::chrono::seconds(10));
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "not fast";
    compositor.Freeze();
    // Seconds of passes, each wanting a new frame shown.
    double const cpu = program.CpuSeconds();
    auto const counted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program.Running() && program.CpuSeconds() < cpu + 2
        && std::chrono::steady_clock::now() < counted)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    compositor.Thaw();
    ASSERT_TRUE(program.Running()) << program.Stderr();
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    int const first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(20));
    ASSERT_GE(first, 0) << "no frame once the compositor reads again\n" << program.Stderr();
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != first; }, std::chrono::seconds(20)),
        0)
        << "the frames stand";
    EXPECT_EQ(program.Stderr().find("rror"), std::string::npos) << program.Stderr();
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// The compositor gone, the program ends with a failure and says why, within moments, whether Qt
// ends the process itself then or leaves that to an event loop the program never runs.
TEST(NativeWaylandGone, TheCompositorsEndEndsTheProgram)
{
    xtest::NestedCompositor compositor(xtest::Compositor::weston);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(ZAVETH_ENGINE), compositor.ClientEnvironment(), { "DISPLAY" });
    std::optional<QPoint> const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no window\n" << program.Stderr();
    ASSERT_GE(xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
                  [](int slot) { return slot != 0; }, std::chrono::seconds(20)),
        0)
        << "the loop did not start\n"
        << program.Stderr();
    compositor.Kill();
    auto const status = program.WaitExit(std::chrono::seconds(2));
    ASSERT_TRUE(status) << "still running 2 s after its compositor went\n" << program.Stderr();
    EXPECT_EQ(*status, 1) << program.Stderr();
    EXPECT_NE(program.Stderr().find("Wayland connection broke"), std::string::npos)
        << program.Stderr();
}

// Each compositor at a device scale of 2: the frames come from the program's own buffers, each
// pixel a 2 × 2 block, and go on changing.
class AtScaleTwo : public testing::TestWithParam<xtest::Compositor> { };

TEST_P(AtScaleTwo, FramesStayWholePixelBlocks)
{
    xtest::NestedCompositor compositor(GetParam(), 2);
    compositor.PointerTo({ 5, compositor.output().height() - 5 });
    Process program(
        compositor.ClientCommand(ZAVETH_ENGINE), compositor.ClientEnvironment(), { "DISPLAY" });
    std::optional<QPoint> const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no window at scale 2\n" << program.Stderr();
    auto const shown = [&] { return compositor.ShownSlot(*area); };
    int const first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(20));
    ASSERT_GE(first, 0) << "no frame of whole 2 × 2 blocks";
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != first; }, std::chrono::seconds(20)),
        0)
        << "the frames stand";
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Wayland, AtScaleTwo,
    testing::ValuesIn(std::vector<xtest::Compositor>(ZAVETH_COMPOSITORS)), CompositorName);

} // namespace

// sway's output scale changed while the engine runs: the frames are made again at each new whole
// factor, each pixel a whole block of the output's, and go on changing.
namespace {

// Whole frames at the compositor's scale where the picture is now, changing.
void ExpectFramesGoOnAtScale(xtest::NestedCompositor& compositor, Process& program)
{
    int const scale = compositor.scale();
    std::optional<QPoint> area;
    int first = -1;
    auto const shown = [&] {
        if (!area || first < 0)
            area = compositor.FindPictureArea();
        return area ? compositor.ShownSlot(*area) : -1;
    };
    first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(30));
    ASSERT_GE(first, 0) << "no whole frame at scale " << scale << "\n" << program.Stderr();
    EXPECT_GE(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != first; }, std::chrono::seconds(10)),
        0)
        << "the frames stand at scale " << scale;
    ASSERT_TRUE(program.Running()) << program.Stderr();
}

} // namespace

TEST(WaylandLiveScale, SwaysOutputScaleChangesWhileItRuns)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 3);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(ZAVETH_ENGINE), compositor.ClientEnvironment(), { "DISPLAY" });
    for (int const scale : { 3, 2, 1, 3 }) {
        if (scale != compositor.scale())
            compositor.SetScale(scale);
        ExpectFramesGoOnAtScale(compositor, program);
        if (HasFatalFailure())
            return;
    }
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// The scale changed while the window is on a workspace not shown: Qt learns the new scale of its
// window and of the output at different moments, and the frames must still come back in place.
TEST(WaylandLiveScale, ChangedWhileOnAnotherWorkspace)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 3);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    Process program(
        compositor.ClientCommand(ZAVETH_ENGINE), compositor.ClientEnvironment(), { "DISPLAY" });
    ExpectFramesGoOnAtScale(compositor, program);
    for (int const scale : { 2, 1, 3 }) {
        if (HasFatalFailure())
            return;
        compositor.Swaymsg("workspace 2");
        compositor.SetScale(scale);
        compositor.Swaymsg("workspace 1");
        ExpectFramesGoOnAtScale(compositor, program);
    }
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// Moved by the compositor between outputs of scales 1 and 2 while it runs: the frames are made
// anew at each output's scale, whole blocks on the one the window is on.
TEST(WaylandLiveScale, MovedBetweenOutputsOfTwoScales)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 2, 2);
    compositor.Swaymsg("output X11-1 scale 1");
    compositor.ExpectPictureAtScale(1);
    // On the first output, where the window opens, clear of where it opens.
    compositor.PointerTo({ 5, 5 });
    Process program(
        compositor.ClientCommand(ZAVETH_ENGINE), compositor.ClientEnvironment(), { "DISPLAY" });
    ExpectFramesGoOnAtScale(compositor, program);
    for (auto const& [output, scale] : { std::pair { "X11-2", 2 }, std::pair { "X11-1", 1 } }) {
        if (HasFatalFailure())
            return;
        compositor.Swaymsg(
            std::string("[app_id=org.zavethengine.zaveth_engine] move container to output ")
            + output);
        compositor.ExpectPictureAtScale(scale);
        ExpectFramesGoOnAtScale(compositor, program);
    }
    // sway leaves the keys with the workspace the window left.
    compositor.Swaymsg("[app_id=org.zavethengine.zaveth_engine] focus");
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// Qt's own scale factor on an output of scale 1: the frames are whole 2 × 2 blocks where the
// picture area is, and the pointer's place over the picture keeps its meaning, in the picture's
// own units: a click there turns mouse-stepping on, and a move down steps one frame forwards.
TEST(WaylandQtScaleFactor, TwoGivesWholeBlocksAndTheRightPlaces)
{
    xtest::NestedCompositor compositor(xtest::Compositor::sway, 3);
    compositor.SetScale(1);
    compositor.ExpectPictureAtScale(2);
    compositor.PointerTo({ compositor.output().width() - 5, 5 });
    auto environment = compositor.ClientEnvironment();
    environment["QT_SCALE_FACTOR"] = "2";
    Process program(compositor.ClientCommand(ZAVETH_ENGINE), environment, { "DISPLAY" });
    auto const area = compositor.WaitForPictureArea(program);
    ASSERT_TRUE(area) << "no picture in whole 2 x 2 blocks\n" << program.Stderr();
    auto const shown = [&] { return compositor.ShownSlot(*area); };
    int const first = xtest::WaitForSlotOn(
        shown, [](int) { return true; }, std::chrono::seconds(20));
    ASSERT_GE(first, 0) << program.Stderr();
    compositor.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn(
        shown, std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    // A click on the picture (200, 5 in its pixels) and a move down within it.
    QPoint const at = *area + QPoint(2 + 400, 2 + 10);
    compositor.ClickAt(at);
    compositor.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y() + 40) });
    EXPECT_EQ(xtest::WaitForSlotOn(
                  shown, [&](int slot) { return slot != stopped; }, std::chrono::seconds(10)),
        (stopped + 1) % 18);
    compositor.x.Xdotool({ "key", "Escape" });
    EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0) << program.Stderr();
}

// How the frames reach weston's output: counted in the program's own side of the protocol, the
// requests it sends on the surface it made for them.
struct FramesSurface {
    std::string id;
    int attaches = 0;
};

// libwayland up to 1.22 names an object "wl_surface@12", from 1.23 on "wl_surface#12": the
// older form is read from both.
std::string WithObjectsNamedAsOfOld(std::string const& protocol)
{
    static std::regex const object("([a-z0-9_]+)#([0-9]+)");
    return std::regex_replace(protocol, object, "$1@$2");
}

FramesSurface FramesSurfaceIn(std::string const& written)
{
    // "wl_subcompositor@N.get_subsurface(new id wl_subsurface@M, wl_surface@S, wl_surface@P)"
    std::string const protocol = WithObjectsNamedAsOfOld(written);
    FramesSurface surface;
    auto const made = protocol.find(".get_subsurface(new id wl_subsurface@");
    if (made == std::string::npos)
        return surface;
    auto const start = protocol.find("wl_surface@", made);
    surface.id = protocol.substr(start, protocol.find(',', start) - start);
    for (auto at = protocol.find(surface.id + ".attach(wl_buffer@"); at != std::string::npos;
         at = protocol.find(surface.id + ".attach(wl_buffer@", at + 1))
        ++surface.attaches;
    return surface;
}

// The program in weston, written its side of the protocol, until it has shown a few frames.
class FramesInWeston : public testing::Test {
protected:
    void Run(std::map<std::string, std::string> extra = {})
    {
        compositor.PointerTo({ compositor.output().width() - 5, 5 });
        auto environment = compositor.ClientEnvironment();
        environment["WAYLAND_DEBUG"] = "client";
        environment.insert(extra.begin(), extra.end());
        program.emplace(compositor.ClientCommand(ZAVETH_ENGINE), environment,
            std::vector<std::string> { "DISPLAY" });
        auto const area = compositor.WaitForPictureArea(*program);
        ASSERT_TRUE(area) << "no window\n" << program->Stderr();
        int slot = xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
            [](int) { return true; }, std::chrono::seconds(20));
        for (int change = 0; change < 3; ++change) {
            slot = xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
                [&](int now) { return now != slot; }, std::chrono::seconds(10));
            ASSERT_GE(slot, 0) << "the frames stand\n" << program->Stderr().substr(0, 4000);
        }
        compositor.x.Xdotool({ "key", "Escape" });
        auto const status = program->WaitExit(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "Esc unanswered";
        EXPECT_EQ(*status, 0);
    }

    xtest::NestedCompositor compositor { xtest::Compositor::weston };
    std::optional<Process> program;
};

// Shown on the surface made for them: the frames seen changing are attached there, one by one.
TEST_F(FramesInWeston, GoOnTheirOwnSurface)
{
    Run();
    FramesSurface const surface = FramesSurfaceIn(program->Stderr());
    ASSERT_FALSE(surface.id.empty()) << "no surface of the frames' own";
    EXPECT_GE(surface.attaches, 4) << "frames seen changing, but not attached to " << surface.id;
}

// Shared memory that cannot be had, at each step of having it: the program says so once, and Qt
// paints the frames instead, which go on changing.
class SharedMemoryFailing : public FramesInWeston,
                            public testing::WithParamInterface<std::string> { };

TEST_P(SharedMemoryFailing, FallsBackToPainting)
{
#ifdef ZAVETH_SANITIZED
    // The sanitizer's runtime maps memory through its own mmap, which a preloaded one sidesteps.
    if (GetParam() == "mmap")
        GTEST_SKIP() << "mmap cannot be replaced under the sanitizers";
#endif
    Run({ { "LD_PRELOAD", ZAVETH_FAILING_SHARED_MEMORY }, { "ZAVETH_FAIL", GetParam() },
        // The sanitizer's runtime need not come first: the shim only passes calls on.
        { "ASAN_OPTIONS", "verify_asan_link_order=0" } });
    std::string const said = "cannot share the frames with the Wayland compositor (" + GetParam();
    std::string const err = program->Stderr();
    auto const first = err.find(said);
    ASSERT_NE(first, std::string::npos) << "not said";
    EXPECT_EQ(err.find(said, first + 1), std::string::npos) << "said more than once";
    EXPECT_EQ(FramesSurfaceIn(err).attaches, 0) << "the frames' own surface was used all the same";
}

std::string FailingStep(testing::TestParamInfo<std::string> const& step)
{
    return step.param;
}

INSTANTIATE_TEST_SUITE_P(Wayland, SharedMemoryFailing,
    testing::Values("memfd_create", "ftruncate", "mmap"), FailingStep);
