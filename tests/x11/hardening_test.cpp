// SPDX-License-Identifier: MIT
#include "tests/session/process.h"
#include "tests/session/real_window.h"

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace {

using xtest::RealWindow;

// Whether Qt ends the process itself then (up to Qt 6.10) or only asks an event loop to quit,
// which the program never runs (from Qt 6.11).
TEST_F(RealWindow, EndsWhenTheXServerDies)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    x.KillServer();
    auto const status = program->WaitExit(std::chrono::seconds(2));
    ASSERT_TRUE(status) << "still running 2 s after its display went\n" << program->Stderr();
    EXPECT_EQ(*status, 1) << program->Stderr();
    EXPECT_NE(program->Stderr().find("X11 connection broke"), std::string::npos)
        << program->Stderr();
}

TEST_F(RealWindow, SignalsEndItDuringTheLongStartDelay)
{
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        Start();
        // The first frames are a second apart, spent busy in the delay.
        ASSERT_GE(WaitForLoop(), 0);
        program->Signal(signal);
        auto const status = program->WaitExit(std::chrono::seconds(10));
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 128 + signal);
        program.reset();
    }
}

// Keys that type characters, control characters, function and navigation keys and keypad keys.
// Esc, Ctrl+[ (which types the Esc character) and Alt combinations (the window manager's Alt+F4
// closes) are left out: they end the program. Characters from outside the keyboard map are typed
// once at the end: xdotool types them by remapping a spare key, and pressed in a fast flood that
// remapping left later pointer presses undelivered on this server.
std::vector<std::string> const flood_keys {
    "a",
    "Z",
    "1",
    "0",
    "plus",
    "minus",
    "comma",
    "period",
    "slash",
    "asterisk",
    "space",
    "KP_Add",
    "KP_Subtract",
    "KP_Multiply",
    "KP_Divide",
    "KP_Decimal",
    "Return",
    "Tab",
    "BackSpace",
    "Delete",
    "Left",
    "Right",
    "Up",
    "Down",
    "Home",
    "End",
    "F1",
    "F5",
    "F12",
    "shift+a",
    "ctrl+a",
    "ctrl+c",
    "ctrl+z",
    "ctrl+plus",
    "shift+Tab",
    "Shift_L",
    "Control_R",
    "Caps_Lock",
    "Menu",
    "Insert",
    "Page_Up",
    "grave",
    "backslash",
    "equal",
    "underscore",
};

TEST_F(RealWindow, FloodOfInputChangesNothingItShouldNot)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    PointerToTopLeft();
    long const before = program->ResidentKiB();

    std::mt19937 random(12122026);
    auto pick = [&](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };
    std::string const id = std::to_string(window);
    // An odd number of drags: were their releases clicks, mouse-stepping would be left on.
    for (int batch = 0; batch < 9; ++batch) {
        // 500 keys, pressed and released.
        std::vector<std::string> keys { "key", "--delay", "0" };
        for (int i = 0; i < 500; ++i)
            keys.push_back(
                flood_keys[static_cast<std::size_t>(pick(static_cast<int>(flood_keys.size())))]);
        x.Xdotool(keys);
        // 500 pointer moves over the window and well beyond it in every direction.
        std::vector<std::string> moves;
        for (int i = 0; i < 500; ++i) {
            moves.insert(moves.end(),
                { "mousemove", std::to_string(pick(1280)), std::to_string(pick(1024)) });
        }
        x.Xdotool(moves);
        // Two turns of the wheel over the window (over the desktop, openbox would switch
        // desktops), and a drag from inside the window to beyond its edge, where the release is
        // no click. One command sends them all, in order: while openbox holds the pointer on the
        // press to raise the window, the X server keeps what follows and delivers it after. The
        // drags start 80 pixels apart, too far for two presses to make a double-click.
        int const from_x = 100 + 80 * batch;
        x.Xdotool({ "mousemove", "--window", id, std::to_string(from_x), "150", "click", "4",
            "click", "5", "mousedown", "1", "mousemove", std::to_string(pick(2) ? 0 : 1279),
            std::to_string(pick(2) ? 0 : 1023), "mousemove", std::to_string(pick(1280)), "0",
            "mouseup", "1" });
        ASSERT_TRUE(program->Running()) << "batch " << batch;
    }

    // Several characters at once, from outside the keyboard map, as an input method sends them.
    x.Xdotool({ "type", "--delay", "0", "\u00e9\u20ac\u263a\u4e2d\u00d7\u2212 abc" });

    // The flood leaves the program thousands of events to read, which on a slow machine takes it
    // a while after the last one was sent: up to 155 ms in ten runs beside two busy loops. Until
    // it has, what follows would be handled among the flood's last keys: a "/" of the flood's
    // could stop it, the standstill below be seen, and the "/" and "." after it be handled in
    // one pass, the one undoing the other. The program loses nothing; the test must not read
    // early. Qt writes on the window the time of each key press it handles, for the window
    // manager: once that is the time of a key pressed after the flood, the program has read all
    // of it. F1 does nothing in the program.
    unsigned long const flood_ended = x.ServerTime();
    ASSERT_TRUE(xtest::WaitFor([&] { return x.ServerTime() != flood_ended; },
        std::chrono::seconds(5), std::chrono::milliseconds(1)))
        << "the X server's clock stands";
    x.Xdotool({ "key", "F1" });
    auto const pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(xtest::WaitFor([&] { return x.UserTime(window) > flood_ended; },
        std::chrono::seconds(30), std::chrono::milliseconds(20)))
        << "the flood still not read after 30 s";
    std::cout << "  the flood read "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - pressed)
                     .count()
              << " ms after its end\n";

    // Afterwards the rules still hold: "/" stops and "." steps exactly one frame; no click
    // happened, so mouse-stepping is off and moving the pointer down over the picture steps
    // nothing: the frame stands where "." left it. Then a click switches mouse-stepping on, and
    // one more move down steps exactly one frame.
    //
    // The click is a click once its release has come, and only the moves that come after it
    // step. On a slow machine the window manager, which holds the pointer on the press to raise
    // the window, lets the press and the release through late, while a move made meanwhile has
    // already taken the pointer on: the program then hears the move first, with the button still
    // down, as part of the click (it sets the speed), and no move after the release, so nothing
    // steps. The program loses nothing; the move is only made once the release has arrived, as a
    // user's hand that clicks and then moves does. (Sent in one command with the click, a move
    // came ahead of the release under load: "the click did not switch mouse-stepping on".)
    PointerToTopLeft();
    x.Xdotool({ "key", "slash" });
    int const stopped = WaitForStandstill();
    ASSERT_GE(stopped, 0);
    x.Xdotool({ "key", "period" });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), (stopped + 1) % 18);
    EXPECT_EQ(WaitForStandstill(), (stopped + 1) % 18);
    x.Xdotool(
        { "mousemove", "--window", id, "400", "100", "mousemove", "--window", id, "400", "200" });
    EXPECT_EQ(WaitForStandstill(), (stopped + 1) % 18)
        << "mouse-stepping was on: the moves stepped";
    x.Xdotool({ "click", "1" });
    x.Xdotool({ "mousemove", "--window", id, "400", "250" });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != (stopped + 1) % 18; }), (stopped + 2) % 18)
        << "the click did not switch mouse-stepping on";
    EXPECT_EQ(WaitForStandstill(), (stopped + 2) % 18);

    long const after = program->ResidentKiB();
    RecordProperty("resident_kib_before", std::to_string(before));
    RecordProperty("resident_kib_after", std::to_string(after));
    std::cout << "  resident memory before the flood " << before << " KiB, after " << after
              << " KiB\n";
    EXPECT_LT(after - before, 4096);
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_F(RealWindow, SlowestPaceFromAFarCornerStillAnswersEsc)
{
    Start();
    ASSERT_GE(WaitForLoop(), 0);
    // Dragged to the screen's bottom-right corner, far beyond the window: the largest X × Y, a
    // frame about every 31 ms, still many a second where the start pace gives one.
    x.Xdotool({ "mousemove", "--window", std::to_string(window), "500", "150", "mousedown", "1",
        "mousemove", "1279", "1023" });
    EXPECT_TRUE(WaitForFastPace());
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

TEST_F(RealWindow, LosingAndRegainingActivationDoesNotRestart)
{
    int const stopped = StartAndStop();
    ASSERT_GE(stopped, 0);

    // Another window takes the focus, ours is minimised and brought back; each step waits until
    // the window manager has done it.
    xtest::Process other({ "xmessage", "another window" }, x.Environment());
    auto const message = x.FindWindow("xmessage");
    ASSERT_TRUE(message);
    std::string const id = std::to_string(window);
    auto const focused = [&](bool ours) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((x.FocusedWindow() == window) != ours && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return (x.FocusedWindow() == window) == ours;
    };
    x.Xdotool({ "windowactivate", std::to_string(*message) });
    ASSERT_TRUE(focused(false));
    x.Xdotool({ "windowminimize", id });
    auto const hidden = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (x.Viewable(window) && std::chrono::steady_clock::now() < hidden)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(x.Viewable(window)) << "not minimised";
    x.Xdotool({ "windowactivate", id });
    ASSERT_TRUE(focused(true));

    // A second start-up would show slot 0 and run on at the start pace, a frame a second: an
    // engine that holds its frame for more than twice as long stands. "." then steps it one frame,
    // where it stands again.
    auto const start_pace_hold = std::chrono::milliseconds(2500);
    EXPECT_EQ(WaitForStandstill(start_pace_hold), stopped);
    x.Xdotool({ "key", "period" });
    EXPECT_EQ(WaitForSlot([&](int slot) { return slot != stopped; }), (stopped + 1) % 18);
    EXPECT_EQ(WaitForStandstill(start_pace_hold), (stopped + 1) % 18);
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// A few seconds of real use under memcheck: start-up, the loop at full speed, stop, step, run,
// quit. Errors below our code are suppressed, each for a reason the file gives; any other error
// makes valgrind exit with 99.
TEST_F(RealWindow, RunsCleanUnderValgrind)
{
    auto const slow = std::chrono::seconds(30);
    Start({ "valgrind", "--quiet", "--error-exitcode=99", "--leak-check=no",
              std::string("--suppressions=") + ZAVETH_SOURCE_DIR + "/tests/valgrind.supp" },
        slow);
    ASSERT_GE(WaitForLoop(slow), 0);
    PointerToTopLeft();
    for (char const* key : { "slash", "period", "plus", "minus" }) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        x.Xdotool({ "key", key });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess(slow);
}

} // namespace
