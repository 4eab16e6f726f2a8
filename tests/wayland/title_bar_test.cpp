// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "tests/wayland/on_compositor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using xtest::OnCompositor;
using xtest::OnCompositorWithAWindowMenu;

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
    // was is what showed with it there. mutter has shown that background one step of a channel
    // apart with the window and without it; a bar of the compositor's would differ far more.
    int const above = std::max(0, top - 40);
    QRect const over(title.left(), above, title.width(), top - above);
    auto const first_difference = [&](QImage const& without) -> std::optional<QPoint> {
        auto const apart = [](int a, int b) { return std::abs(a - b) > 2; };
        for (int y = over.top(); y <= over.bottom(); ++y)
            for (int x = over.left(); x <= over.right(); ++x) {
                QRgb const with = screen.pixel(x, y), gone = without.pixel(x, y);
                if (apart(qRed(with), qRed(gone)) || apart(qGreen(with), qGreen(gone))
                    || apart(qBlue(with), qBlue(gone)))
                    return QPoint(x, y);
            }
        return std::nullopt;
    };
    auto const gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QImage without = compositor.Screen();
    while (first_difference(without) && std::chrono::steady_clock::now() < gone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        without = compositor.Screen();
    }
    if (auto const at = first_difference(without))
        ADD_FAILURE() << "something drawn above the window's own title bar, first at " << at->x()
                      << "," << at->y() << ": " << std::hex << screen.pixel(*at)
                      << " with the window, " << without.pixel(*at) << " without";
}

// Dragging the window's own title bar moves the window, as the compositor moves it, and the
// frames go on. The program asks the compositor to move it when it handles the press, at the end
// of the current frame's delay: from then on the window keeps its place relative to the pointer.
//
// The drag goes towards the wider room beside the window and the wider room above or below it,
// so that the picture and its frame, by which the area is found, stay whole on the output. weston
// puts a new window anywhere on its output, at a place of its own choosing: weston 14 shows this
// one with its picture 51 pixels from the output's left edge on every run, and on some 8 pixels
// above its bottom edge, where a drag to the left and down took it partly off the output.
TEST_P(OnCompositor, DraggingTheTitleBarMovesTheWindow)
{
    Start();
    QPoint const start = *area;
    QPoint at = Grip();
    // The sideways steps: the nudges back and forth go at most ten of them one way, then two
    // moves take the window on. The one move up or down is `drop`.
    constexpr int nudge = 3, nudges = 10, on = 60, further = 40, drop = 50;
    int const left = start.x();
    int const right = compositor.output().width() - (start.x() + sizes::window_width);
    int const way = right > left ? 1 : -1;
    // Above the bar, where a compositor's panel may be; below the picture's last row.
    int const above = at.y();
    int const below = compositor.output().height() - (start.y() + sizes::window_height);
    int const fall = below > above ? drop : -drop;
    ASSERT_GE(std::max(left, right), nudge * nudges + on + further)
        << "no room beside the window at " << start.x() << "," << start.y()
        << " for the drag to keep it on the output";
    ASSERT_GE(std::max(above, below), 2 * drop)
        << "no room above or below the window at " << start.x() << "," << start.y()
        << " for the drag to keep it on the output";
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
        moveTo(at + QPoint(step % (2 * nudges) < nudges ? nudge * way : -nudge * way, 0));
        now = compositor.FindPictureArea();
    }
    ASSERT_TRUE(now && *now != start) << "the window did not move";
    // Once it moves, it goes where the pointer goes. The back and forth was sideways only: the
    // move up or down, once the window shows it, has been applied after all of them, and the
    // window then stands until the next move.
    auto const settled = [&](int from_y) -> std::optional<QPoint> {
        std::optional<QPoint> previous;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            auto const found = compositor.FindPictureArea();
            if (found && found->y() != from_y && found == previous)
                return found;
            previous = found;
        }
        return std::nullopt;
    };
    moveTo(at + QPoint(on * way, fall));
    std::optional<QPoint> const first = settled(start.y());
    ASSERT_TRUE(first) << "the window did not come to rest after the move "
                       << (fall > 0 ? "down" : "up");
    moveTo(at + QPoint(further * way, 0));
    QPoint const expected = *first + QPoint(further * way, 0);
    while (compositor.FindPictureArea() != expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    compositor.x.Xdotool({ "mouseup", "1" });
    area = compositor.FindPictureArea();
    ASSERT_TRUE(area) << "no picture on the output once the button is up, where it was to be at "
                      << expected.x() << "," << expected.y();
    EXPECT_EQ(*area, expected) << "at " << area->x() << "," << area->y() << ", not " << expected.x()
                               << "," << expected.y();
    RestPointer();
    ExpectAnimating("once moved");
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// Quick drags of the bar at the start pace, where a frame's delay lasts a second: pressed, held
// still a tenth of a second, moved 200 pixels in four moves and let go, a quarter of a second from
// press to release, each moves the window by the whole 200 pixels. The window asks the compositor
// to move it moments after the press, in the delay's chores: not at the delay's end, when the
// button is long up, nor once the pointer has moved, where a compositor that starts the move from
// the pointer's place then leaves the window behind by the moves before. A press lies anywhere in
// a delay: a window that asked only at the delay's end would have all ten drags whole about once
// in ten billion runs.
TEST_P(OnCompositor, QuickDragsOfTheBarAreNeverLost)
{
    Start();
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
        // let go.
        std::vector<std::string> command { "mousedown", "1", "sleep", "0.1" };
        for (int step = 0; step < 4; ++step)
            for (std::string const& part :
                { std::string("mousemove_relative"), std::string("--"), std::to_string(by / 4),
                    std::string("0"), std::string("sleep"), std::string("0.035") })
                command.push_back(part);
        command.insert(command.end(), { "mouseup", "1" });
        compositor.x.Xdotool(command);
        RestPointer();
        QPoint const expected = start + QPoint(by, 0);
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (
            compositor.FindPictureArea() != expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        area = compositor.FindPictureArea();
        ASSERT_TRUE(area) << "drag " << drag << " of 10 lost the window: from " << start.x() << ","
                          << start.y();
        ASSERT_EQ(*area, expected)
            << "drag " << drag << " of 10 did not move the window by " << by << " pixels: from "
            << start.x() << "," << start.y() << " to " << area->x() << "," << area->y();
    }
    RestPointer();
    ExpectAnimating("after the drags");
    compositor.x.Xdotool({ "key", "Escape" });
    ExpectEndsWithSuccess();
}

// A right-click on the bar opens the compositor's own menu of the window, where the desktop has
// one: KDE's. (GNOME's is drawn by its shell, which a nested mutter does not run: there the
// click shows nothing.) It shows as a menu does, at the pointer, over a picture that stands
// still, and the window stays where it was.
TEST_P(OnCompositorWithAWindowMenu, RightClickOnTheBarShowsTheWindowMenu)
{
    Start();
    compositor.x.Xdotool({ "key", "slash" });
    ASSERT_GE(xtest::WaitForStandstillOn([this] { return compositor.ShownSlot(*area); },
                  std::chrono::milliseconds(2500), std::chrono::seconds(20)),
        0);
    QPoint const grip = *area + QPoint(300, -8);
    compositor.PointerTo(grip);
    QImage const before = compositor.Screen();
    // A menu's top left is at the pointer: in a block just inside it, most pixels are its
    // background, and its entries are lines of text on it, new there, one below the other with
    // rows of plain background between. A window that moved or went shows no such lines there:
    // the picture's upright lines cross every row, an empty output has none.
    QRect const block(grip + QPoint(4, 4), QSize(120, 80));
    std::string seen = "nothing";
    auto const menu_there = [&](QImage const& now) {
        std::map<QRgb, int> colours;
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                ++colours[now.pixel(x, y)];
        auto const background = std::max_element(colours.begin(), colours.end(),
            [](auto const& a, auto const& b) { return a.second < b.second; });
        int lines = 0;
        bool in_line = false;
        for (int y = block.top(); y <= block.bottom(); ++y) {
            bool text = false;
            bool plain = true;
            for (int x = block.left(); x <= block.right(); ++x) {
                QRgb const pixel = now.pixel(x, y);
                plain = plain && pixel == background->first;
                text = text || (pixel != background->first && pixel != before.pixel(x, y));
            }
            if (text && !in_line)
                ++lines;
            in_line = (in_line || text) && !plain;
        }
        int const share = background->second * 100 / (block.width() * block.height());
        seen = std::to_string(lines) + " lines on a background of " + std::to_string(share)
            + " % of the block";
        return share >= 60 && lines >= 3;
    };
    compositor.x.Xdotool({ "click", "3" });
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    QImage now;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = compositor.Screen();
        shown = menu_there(now);
    }
    EXPECT_TRUE(shown) << "no menu at the pointer: at most " << seen;
    // Left of the menu the picture shows as before: the window has not moved, gone or changed.
    QRect const beside(
        area->x() + 1, area->y() + 1, grip.x() - area->x() - 20, sizes::picture_height);
    EXPECT_TRUE(now.copy(beside) == before.copy(beside))
        << "the window's picture left of the menu changed: moved, minimised or gone";
    ASSERT_TRUE(program->Running()) << program->Stderr();
    // Esc closes the menu; once the window has the keys again, Esc ends the program.
    auto const ended = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program->Running() && std::chrono::steady_clock::now() < ended) {
        compositor.x.Xdotool({ "key", "Escape" });
        program->WaitExit(std::chrono::seconds(2));
    }
    ExpectEndsWithSuccess();
}

} // namespace
