// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace frames {

struct Point {
    double x, y;
};

// An integer rectangle of pixels, both ends included, as drawings give their extents.
struct Span2D {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// An 8-bit indexed picture to draw on. Pixel (x, y) has its centre at (x, y); shapes are filled
// where a pixel's centre lies inside them, which keeps edges straight and circles round without
// any blending the 256-colour palette could not show. Drawing outside the clip is dropped.
class Canvas {
public:
    Canvas(int width, int height, std::uint8_t background);

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint8_t At(int x, int y) const { return m_pixels[Index(x, y)]; }
    std::span<std::uint8_t const> Row(int y) const;

    void SetClip(Span2D clip);
    void ResetClip();

    void Set(int x, int y, std::uint8_t colour);
    void FillRect(Span2D area, std::uint8_t colour);
    void FillDisc(Point centre, double radius, std::uint8_t colour);
    // Pixels whose centre lies at a distance from inner to outer radius from the centre.
    void FillRing(Point centre, double inner, double outer, std::uint8_t colour);
    // A circle one pixel thick.
    void Circle(Point centre, double radius, std::uint8_t colour);
    // A straight line of the given width, with square-cut ends.
    void Line(Point from, Point to, double width, std::uint8_t colour);
    void FillPolygon(std::span<Point const> corners, std::uint8_t colour);

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width)
            + static_cast<std::size_t>(x);
    }
    Span2D Bounds(double left, double top, double right, double bottom) const;

    int m_width;
    int m_height;
    Span2D m_clip;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace frames
