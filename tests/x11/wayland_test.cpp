// SPDX-License-Identifier: MIT
#include "real_window.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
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
    // The client's side of the protocol, written to standard error, shows when the window is up.
    environment["WAYLAND_DEBUG"] = "client";
    Process program({ ZAVETH_ENGINE }, environment, { "DISPLAY" });
    auto const up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program.Stderr().find("wl_surface@") == std::string::npos
        || program.Stderr().find(".commit()") == std::string::npos) {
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

// weston with its X11 back end inside a private Xvfb: a real Wayland compositor whose output is a
// window on the X server, so that xdotool's pointer and keys there are weston's seat, and the
// screen can be read back. The program runs in it as a native Wayland client.
class NestedWeston {
public:
    static constexpr QSize output { 1400, 900 };

    NestedWeston()
        : x(xtest::WindowManager::none, { 1600, 1000 })
        , m_weston("nested",
              { "--backend=x11-backend.so", "--width=" + std::to_string(output.width()),
                  "--height=" + std::to_string(output.height()) },
              x.Environment())
    {
        auto const found = x.FindWindow("Weston Compositor - screen0", std::chrono::seconds(20));
        if (!found)
            throw std::runtime_error("weston did not start: " + m_weston.Stderr());
        m_output = *found;
    }

    std::map<std::string, std::string> Environment() const { return m_weston.ClientEnvironment(); }

    // Where the picture area's one-pixel frame has its top-left corner on weston's output: the
    // start of a row of 951 pixels of the frame's colour.
    std::optional<QPoint> FindPictureArea()
    {
        QImage const screen = x.Grab(m_output, QRect(QPoint(), output));
        QRgb const frame = qRgb(64, 64, 64);
        for (int y = 0; y < screen.height(); ++y) {
            int run = 0;
            for (int column = 0; column < screen.width(); ++column) {
                run = screen.pixel(column, y) == frame ? run + 1 : 0;
                if (run == 951)
                    return QPoint(column - 950, y);
            }
        }
        return std::nullopt;
    }

    // The slot whose frame the picture area at `area` shows, or -1. weston draws its pointer into
    // its output: the rows it may cover at the picture's top left, where the tests put it, are
    // left out.
    int ShownSlot(QPoint area)
    {
        QRect const compared(0, pointer_rows, 949, 300 - pointer_rows);
        QImage const shown = x.Grab(m_output, compared.translated(area + QPoint(1, 1)));
        for (int slot = 0; slot < 18; ++slot)
            if (shown == xtest::Frames()[static_cast<std::size_t>(slot)].copy(compared))
                return slot;
        return -1;
    }

    // Moves the pointer to `at` on weston's output. weston takes where the pointer enters its
    // window as the pointer's place and follows the moves after it from there, so the pointer
    // leaves the window and comes back at `at`. It stays inside, where the keys go.
    void PointerTo(QPoint at)
    {
        x.Xdotool({ "mousemove", std::to_string(output.width() + 100),
            std::to_string(output.height() + 50), "mousemove", std::to_string(at.x()),
            std::to_string(at.y()) });
    }

    void ClickAt(QPoint at, int times = 1)
    {
        PointerTo(at);
        x.Xdotool({ "click", "--repeat", std::to_string(times), "--delay", "80", "1" });
    }

    xtest::XSession x;

private:
    static constexpr int pointer_rows = 60;
    Weston m_weston;
    unsigned long m_output = 0;
};

class NativeWayland : public testing::Test {
protected:
    // Starts the program in weston and waits until its loop shows the frames.
    void Start()
    {
        // The pointer rests on the desktop, off the window, where it hides nothing.
        weston.PointerTo({ 5, NestedWeston::output.height() - 5 });
        program.emplace(std::vector<std::string> { ZAVETH_ENGINE }, weston.Environment(),
            std::vector<std::string> { "DISPLAY" });
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(area = weston.FindPictureArea()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(area) << "no window\n" << program->Stderr();
        ASSERT_GE(WaitForSlot([](int slot) { return slot != 0; }), 0) << "the loop did not start";
    }

    template <typename Wanted>
    int WaitForSlot(Wanted wanted, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return xtest::WaitForSlotOn([this] { return weston.ShownSlot(*area); }, wanted, timeout);
    }

    // Clicks `button` until the picture area shows elsewhere on the output, and takes its new
    // place. A click that comes before Qt has taken in the window's new state toggles it to the
    // state it is in already, so a slow machine may need a second, as a user would.
    bool ClickUntilTheAreaMoves(std::function<QPoint()> const& button)
    {
        for (int click = 0; click < 3; ++click) {
            weston.ClickAt(button());
            if (WaitUntilTheAreaMoves(std::chrono::seconds(5)))
                return true;
        }
        return false;
    }

    bool WaitUntilTheAreaMoves(std::chrono::seconds timeout)
    {
        auto const deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto const now = weston.FindPictureArea(); now && *now != *area) {
                area = now;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The decoration Qt draws: a 30-pixel title bar above the picture area, three pixels of
    // border at its sides, and its buttons at the right, 18 pixels wide and 5 apart, 8 from the
    // edge: close, maximise, minimise.
    QPoint Button(int from_right) const
    {
        int const window_right = area->x() + 951 + 3;
        return { window_right - 8 - 9 - from_right * 23, area->y() - 15 };
    }

    void ExpectEndsWithSuccess()
    {
        auto const status = program->WaitExit(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 0) << program->Stderr();
    }

    NestedWeston weston;
    std::optional<Process> program;
    std::optional<QPoint> area;
};

TEST_F(NativeWayland, ShowsTheFramesAndAnswersKeysAndMouseStepping)
{
    Start();
    // Stopped: the same frame for over twice the start pace's second.
    weston.x.Xdotool({ "key", "slash" });
    int const stopped = xtest::WaitForStandstillOn([this] { return weston.ShownSlot(*area); },
        std::chrono::milliseconds(2500), std::chrono::seconds(20));
    ASSERT_GE(stopped, 0) << "it did not stop";
    weston.x.Xdotool({ "key", "period" });
    int const stepped = (stopped + 1) % 18;
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), stepped);

    // A click turns mouse-stepping on; a move down steps one frame forwards, one up one back.
    QPoint const at = *area + QPoint(400, 5);
    weston.ClickAt(at);
    weston.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y() + 10) });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stepped; }), (stepped + 1) % 18);
    weston.x.Xdotool({ "mousemove", std::to_string(at.x()), std::to_string(at.y()) });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot == stepped; }), stepped);

    weston.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// The decoration's maximise button, twice: the window fills the output with the picture at its
// top left, then takes its one size again, and the compositor never finds a buffer of the wrong
// size (it would end the connection, and the program with it).
TEST_F(NativeWayland, MaximiseAndRestoreKeepItRunning)
{
    Start();
    ASSERT_TRUE(ClickUntilTheAreaMoves([&] { return Button(1); })) << "not maximised\n"
                                                                   << program->Stderr();
    ASSERT_TRUE(program->Running()) << program->Stderr();
    EXPECT_GE(WaitForSlot([](int) { return true; }), 0) << "no frame while maximised";

    // Maximised, the window's right edge is the output's.
    ASSERT_TRUE(ClickUntilTheAreaMoves([&] {
        return QPoint(NestedWeston::output.width() - 8 - 9 - 23, area->y() - 15);
    })) << "not restored\n"
        << program->Stderr();
    EXPECT_GE(WaitForSlot([](int) { return true; }), 0) << "no frame once restored";
    ASSERT_TRUE(program->Running()) << program->Stderr();
    EXPECT_EQ(program->Stderr().find("rotocol error"), std::string::npos) << program->Stderr();

    weston.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// The decoration's minimise button: weston hides the window and has nothing to bring it back
// with, but the program lives on without a protocol error, and ends on a signal as ever.
TEST_F(NativeWayland, MinimiseLeavesItRunning)
{
    Start();
    weston.ClickAt(Button(2));
    auto const hidden = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (weston.FindPictureArea() && std::chrono::steady_clock::now() < hidden)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(weston.FindPictureArea()) << "not minimised";
    // The loop runs on unseen: half a second of its busy counting.
    double const cpu = program->CpuSeconds();
    auto const counted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program->Running() && program->CpuSeconds() < cpu + 0.5
        && std::chrono::steady_clock::now() < counted)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(program->Running()) << program->Stderr();
    EXPECT_GE(program->CpuSeconds(), cpu + 0.5) << "the loop stopped";
    EXPECT_EQ(program->Stderr().find("rotocol error"), std::string::npos) << program->Stderr();
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitExit(std::chrono::seconds(10)), 128 + SIGTERM);
}

TEST_F(NativeWayland, DoubleClickEndsIt)
{
    Start();
    weston.ClickAt(*area + QPoint(400, 150), 2);
    ExpectEndsWithSuccess();
}

// The decoration's close button is the compositor's close request: it ends the program as on X11.
TEST_F(NativeWayland, CloseButtonEndsIt)
{
    Start();
    weston.ClickAt(Button(0));
    ExpectEndsWithSuccess();
}

} // namespace
