// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <cstddef>
#include <memory>
#include <vector>

class QPainter;
class QWidget;
class WaylandClient;

// One way of putting the frames on screen in the picture area. The window chooses one when it
// makes the first picture ready and keeps it for its life; the picture area then only asks it to
// show a frame. Each way keeps whatever it makes of the pictures where showing one is cheapest:
// in the X server, in converted pixmaps, or in buffers of a surface of its own.
class FrameDisplay {
public:
    virtual ~FrameDisplay() = default;

    // Takes picture `index` once, at start-up, and makes it ready to be shown. The image outlives
    // the display. False where this way cannot hold it: it has said why, and the area shows its
    // frames another way.
    virtual bool Take(int index, QImage const& picture) = 0;

    // Shows picture `index`, unscaled, with its top-left corner at the point the display was made
    // for. It may still be on its way: WaitUntilShown() says when it is there.
    virtual void Show(int index) = 0;

    // Returns once the picture shown last is on screen.
    virtual void WaitUntilShown() = 0;

    // Paints picture `index` into the area when Qt repaints it: when the window system asks for
    // the area again, and when the display asked Qt to paint it.
    virtual void Paint(QPainter& painter, int index) = 0;

    // Whether this way has lost what it held the frames in while showing them (and has said
    // why): the area then shows its frames another way.
    virtual bool Lost() const { return false; }

    // The area moved in its window, or the window's scale may have changed: a way that shows the
    // frames over the window follows at once.
    virtual void Follow() { }
};

// A display's own entry for picture `index`, in its list of one entry an index: the list grows to
// it on its first use, since pictures need not be taken in order.
template <typename Entry>
Entry& EntryOf(std::vector<Entry>& entries, int index)
{
    auto const at = static_cast<std::size_t>(index);
    if (at >= entries.size())
        entries.resize(at + 1);
    return entries[at];
}

// The best way of showing frames in `area` at `at` (in the area's coordinates): the X server's
// own copy where the window's pixels allow it, the Wayland compositor's own buffers on a surface
// of ours where it offers them (over `wayland`, the window's connection), Qt's painting
// everywhere else.
std::unique_ptr<FrameDisplay> FrameDisplayFor(
    QWidget& area, QPoint at, std::shared_ptr<WaylandClient> const& wayland);
// Qt's painting, where the chosen way could not hold the frames.
std::unique_ptr<FrameDisplay> PaintedFrameDisplay(QWidget& area, QPoint at);
