// SPDX-License-Identifier: MIT
#include "frames/canvas.h"

#include <algorithm>
#include <cmath>

namespace frames {

// Draws filled shapes into one row-major byte array, a palette index per pixel. Discs and circles
// are reduced to rings, and lines to four-cornered polygons, or to a disc when they have no
// length. Each shape writes its pixels through Set, which drops those outside the clip. The clip
// never reaches beyond the picture, so Set's index stays within the array.
Canvas::Canvas(int width, int height, std::uint8_t background)
    : m_width(width)
    , m_height(height)
    , m_clip { 0, 0, width - 1, height - 1 }
    , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background)
{
}

// Returns a view into the canvas's own pixels, not a copy, so it must not outlive the canvas. The
// row number is not checked.
std::span<std::uint8_t const> Canvas::Row(int y) const
{
    return std::span(m_pixels).subspan(Index(0, y), static_cast<std::size_t>(m_width));
}

// Replaces the earlier clip rather than narrowing it. An area wholly outside the picture leaves a
// clip that contains no pixel, so drawing then has no effect.
void Canvas::SetClip(Span2D clip)
{
    m_clip = { std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, m_width - 1),
        std::min(clip.bottom, m_height - 1) };
}

void Canvas::ResetClip()
{
    m_clip = { 0, 0, m_width - 1, m_height - 1 };
}

void Canvas::Set(int x, int y, std::uint8_t colour)
{
    if (m_clip.Contains(x, y))
        m_pixels[Index(x, y)] = colour;
}

void Canvas::FillRect(Span2D area, std::uint8_t colour)
{
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            Set(x, y, colour);
}

// Rounds outwards so that no candidate pixel is lost; callers still test each one exactly. A shape
// outside the clip gives a reversed range, and their loops do not run.
Span2D Canvas::Bounds(double left, double top, double right, double bottom) const
{
    return { std::max(static_cast<int>(std::floor(left)), m_clip.left),
        std::max(static_cast<int>(std::floor(top)), m_clip.top),
        std::min(static_cast<int>(std::ceil(right)), m_clip.right),
        std::min(static_cast<int>(std::ceil(bottom)), m_clip.bottom) };
}

void Canvas::FillDisc(Point centre, double radius, std::uint8_t colour)
{
    FillRing(centre, -1.0, radius, colour);
}

void Canvas::FillRing(Point centre, double inner, double outer, std::uint8_t colour)
{
    auto const box = Bounds(centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer);
    // A negative inner radius means no hole. Squaring it would cut one: -1 would become 1 and drop
    // the centre pixel.
    double const inner_squared = inner < 0 ? -1.0 : inner * inner;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            double const dx = x - centre.x;
            double const dy = y - centre.y;
            double const squared = dx * dx + dy * dy;
            if (squared <= outer * outer && squared >= inner_squared)
                Set(x, y, colour);
        }
    }
}

void Canvas::Circle(Point centre, double radius, std::uint8_t colour)
{
    FillRing(centre, radius - 0.5, radius + 0.5, colour);
}

void Canvas::Line(Point from, Point to, double width, std::uint8_t colour)
{
    double const dx = to.x - from.x;
    double const dy = to.y - from.y;
    double const length = std::hypot(dx, dy);
    // Without a length there is no direction to divide by, so a dot as wide as the line is drawn.
    if (length == 0.0) {
        FillDisc(from, width / 2, colour);
        return;
    }
    // A line is the rectangle of its length and width, turned along it.
    double const nx = -dy / length * width / 2;
    double const ny = dx / length * width / 2;
    // From (0, 0) to (10, 0) with width 2, the corners lie at y = 1 and y = -1.
    Point const corners[] = { { from.x + nx, from.y + ny }, { to.x + nx, to.y + ny },
        { to.x - nx, to.y - ny }, { from.x - nx, from.y - ny } };
    FillPolygon(corners, colour);
}

void Canvas::FillPolygon(std::span<Point const> corners, std::uint8_t colour)
{
    if (corners.size() < 3)
        return;
    double top = corners[0].y;
    double bottom = top;
    for (Point const& corner : corners) {
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // Only the rows are used; columns are clipped in the innermost loop.
    auto const rows = Bounds(0, top, 0, bottom);
    std::vector<double> crossings;
    for (int y = rows.top; y <= rows.bottom; ++y) {
        // Where the row through the pixel centres crosses the edges; a pixel is inside where an
        // odd number of crossings lies to its left.
        crossings.clear();
        for (std::size_t i = 0; i < corners.size(); ++i) {
            Point const a = corners[i];
            Point const b = corners[(i + 1) % corners.size()];
            // Counting an edge's upper end but not its lower one makes a corner shared by two
            // stacked edges count once, and skips level edges, which would divide by zero.
            if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y))
                crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Crossings at 1.2 and 4.7 fill pixels 2 to 4.
            int const first = static_cast<int>(std::ceil(crossings[i]));
            int const last = static_cast<int>(std::floor(crossings[i + 1]));
            for (int x = std::max(first, m_clip.left); x <= std::min(last, m_clip.right); ++x)
                Set(x, y, colour);
        }
    }
}

} // namespace frames
