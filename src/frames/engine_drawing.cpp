// SPDX-License-Identifier: MIT
#include "frames/engine_drawing.h"

#include "base/sizes.h"
#include "frames/palette.h"

#include <array>
#include <cmath>
#include <numbers>

namespace frames {

namespace {

    using namespace colour;

    // The fixed parts are symmetric about column 474; the crank axis lies half a pixel to its left,
    // at 473.5, and the moving parts are symmetric about it.
    constexpr int MirrorFixed(int x)
    {
        return sizes::picture_width - 1 - x;
    }
    constexpr int MirrorMoving(int x)
    {
        return sizes::picture_width - 2 - x;
    }

    // Cylinder bores: the walls' inner faces. The pistons slide between end wall and block.
    constexpr int wall_top = 76, bore_top = 84, bore_bottom = 233, wall_bottom = 241;
    constexpr int end_wall_thickness = 9;

    // Each cylinder's ports: a channel of two lines through a gap in the top wall, and an opening
    // in the bottom wall into the outlined box below.
    struct Channel {
        int left, right;
        std::uint8_t colour;
    };
    constexpr std::array<Channel, 2> left_channels { { { 104, 131, red }, { 168, 189, blue } } };
    constexpr std::array<Channel, 2> right_channels { { { 759, 780, blue }, { 817, 843, red } } };
    constexpr int channel_top = 12;
    constexpr Span2D left_port_box { 102, 234, 202, 274 };

    // The stepped blocks that close the bores towards the middle and guide the rods.
    constexpr Span2D left_block { 231, 85, 313, 233 };
    // The rod's bore through a block: a pixel of clearance above and below the rod.
    constexpr int rod_top = 151, rod_bottom = 167;

    // The moving assembly, in its middle position (left half; the right half is its mirror image).
    constexpr Span2D left_piston { 72, bore_top, 171, bore_bottom };
    constexpr int piston_crown = 14, piston_skirt = 8;
    constexpr Point left_pin_boss { 121.5, 159 };
    constexpr double pin_boss_outer = 19, pin_boss_inner = 9;
    // The rods start just inside the pin bosses' rings.
    constexpr int rod_start = 17;
    constexpr Span2D left_bearing_strip { 96, 224, 147, 233 };
    constexpr Span2D yoke { 374, 23, 573, 295 };
    constexpr double slot_half_width = 67;
    constexpr int slot_top = 46, slot_bottom = 272;
    constexpr Span2D left_flange { 364, 119, 373, 199 };
    constexpr std::array<int, 2> flange_bolts_y { 130, 188 };

    // The crank: the pin's sliding block (a ring) around the pin, a counterweight opposite the pin.
    constexpr double pin_radius = 44, block_outer_radius = 66;
    constexpr double counterweight_radius = 38;

    Span2D Shifted(Span2D area, int dx)
    {
        return { area.left + dx, area.top, area.right + dx, area.bottom };
    }

    Span2D MirroredMoving(Span2D area)
    {
        return { MirrorMoving(area.right), area.top, MirrorMoving(area.left), area.bottom };
    }

    Span2D MirroredFixed(Span2D area)
    {
        return { MirrorFixed(area.right), area.top, MirrorFixed(area.left), area.bottom };
    }

    // Visits every pixel of a shape given by `inside`, telling whether it lies on the shape's edge
    // (a neighbour outside it).
    template <typename Inside, typename Visit>
    void ForEachPixel(Span2D bounds, Inside inside, Visit visit)
    {
        for (int y = bounds.top; y <= bounds.bottom; ++y) {
            for (int x = bounds.left; x <= bounds.right; ++x) {
                if (!inside(x, y))
                    continue;
                bool const edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1)
                    || !inside(x, y + 1);
                visit(x, y, edge);
            }
        }
    }

    // A wall in section: its outline, and inside it a 45° hatch.
    template <typename InWall>
    void DrawWall(Canvas& canvas, Span2D bounds, InWall in_wall)
    {
        ForEachPixel(bounds, in_wall, [&](int x, int y, bool edge) {
            if (edge || (x + y) % 5 == 0)
                canvas.Set(x, y, bright_green);
        });
    }

    void DrawCylinder(Canvas& canvas, Span2D outer, bool end_wall_at_left,
        std::array<Channel, 2> const& channels, Span2D port_box)
    {
        auto const in_wall = [&](int x, int y) {
            if (!outer.Contains(x, y))
                return false;
            bool const end_wall = end_wall_at_left ? x < outer.left + end_wall_thickness
                                                   : x > outer.right - end_wall_thickness;
            bool const top_wall = y < bore_top;
            bool const bottom_wall = y > bore_bottom;
            for (Channel const& channel : channels)
                if (top_wall && x > channel.left && x < channel.right)
                    return false;
            if (bottom_wall && x > port_box.left && x < port_box.right)
                return false;
            return end_wall || top_wall || bottom_wall;
        };
        DrawWall(canvas, outer, in_wall);

        for (Channel const& channel : channels) {
            canvas.FillRect(
                { channel.left, channel_top, channel.left, bore_top - 1 }, channel.colour);
            canvas.FillRect(
                { channel.right, channel_top, channel.right, bore_top - 1 }, channel.colour);
        }
        canvas.FillRect({ port_box.left, port_box.top, port_box.left, port_box.bottom }, cyan);
        canvas.FillRect({ port_box.right, port_box.top, port_box.right, port_box.bottom }, cyan);
        canvas.FillRect({ port_box.left, port_box.bottom, port_box.right, port_box.bottom }, cyan);
    }

    // A block steps down twice towards the middle of the engine, and the rod runs through its bore.
    void DrawBlock(Canvas& canvas, Span2D block, bool steps_at_right)
    {
        auto const in_block = [&](int x, int y) {
            if (!block.Contains(x, y))
                return false;
            if (y >= rod_top - 1 && y <= rod_bottom + 1)
                return false;
            int const from_step_side = steps_at_right ? block.right - x : x - block.left;
            if (from_step_side < 8)
                return y >= 126 && y <= 192;
            if (from_step_side < 23)
                return y >= 106 && y <= 212;
            return true;
        };
        // The rim is dithered in four olive shades, which reads as a bevelled edge.
        ForEachPixel(block, in_block, [&](int x, int y, bool rim) {
            canvas.Set(x, y, rim ? olive[static_cast<std::size_t>((x + 2 * y) % 4)] : dark_green);
        });
    }

    void DrawFixedParts(Canvas& canvas)
    {
        DrawCylinder(canvas, { 3, wall_top, 305, wall_bottom }, true, left_channels, left_port_box);
        DrawCylinder(canvas, { 642, wall_top, 945, wall_bottom }, false, right_channels,
            MirroredFixed(left_port_box));
        DrawBlock(canvas, left_block, true);
        DrawBlock(canvas, MirroredFixed(left_block), false);
    }

    // What shows of the crank through the yoke's slot: the counterweight, the web's outline and the
    // path of the pin. The rest of it turns behind the yoke.
    void DrawCrankBehindYoke(Canvas& canvas, Kinematics const& at, Span2D slot)
    {
        canvas.SetClip(slot);
        Point const axis { Kinematics::axis_x, Kinematics::axis_y };
        auto const around = [](Point centre, double angle, double radius) {
            return Point { centre.x + radius * std::cos(angle),
                centre.y - radius * std::sin(angle) };
        };
        // The web is the hull of a disc about the axis and the pin: its straight sides touch both
        // circles where their radius turns by this angle from the line axis to pin.
        double const side
            = std::acos((counterweight_radius - pin_radius) / Kinematics::crank_radius);
        // The counterweight fills the part of the web behind the axis, away from the pin.
        std::array<Point, 49> lobe {};
        lobe[0] = axis;
        for (std::size_t i = 1; i < lobe.size(); ++i) {
            double const t = static_cast<double>(i - 1) / static_cast<double>(lobe.size() - 2);
            lobe[i] = around(axis, at.angle + side + t * (2 * std::numbers::pi - 2 * side),
                counterweight_radius);
        }
        canvas.FillPolygon(lobe, blue);
        for (double sign : { -1.0, 1.0 }) {
            double const normal = at.angle + sign * side;
            canvas.Line(around(axis, normal, counterweight_radius),
                around(at.pin, normal, pin_radius), 1.0, blue);
        }
        canvas.Circle(axis, Kinematics::crank_radius, blue);
        canvas.ResetClip();
    }

    void DrawPiston(
        Canvas& canvas, Span2D piston, Point pin_boss, bool crown_at_left, Span2D bearing_strip)
    {
        Span2D const crown = crown_at_left
            ? Span2D { piston.left, piston.top, piston.left + piston_crown - 1, piston.bottom }
            : Span2D { piston.right - piston_crown + 1, piston.top, piston.right, piston.bottom };
        canvas.FillRect(crown, red);
        canvas.FillRect(
            { piston.left, piston.top, piston.right, piston.top + piston_skirt - 1 }, red);
        canvas.FillRect(
            { piston.left, piston.bottom - piston_skirt + 1, piston.right, piston.bottom }, red);
        // Ring grooves in the crown.
        for (int y : { piston.top + 14, piston.top + 22, piston.bottom - 22, piston.bottom - 14 }) {
            int const x = crown_at_left ? crown.left : crown.right - 3;
            canvas.FillRect({ x, y, x + 3, y + 1 }, white);
        }
        canvas.FillRing(pin_boss, pin_boss_inner, pin_boss_outer, red);
        for (int y = bearing_strip.top; y <= bearing_strip.bottom; ++y)
            for (int x = bearing_strip.left; x <= bearing_strip.right; ++x)
                canvas.Set(x, y, pale_yellow[static_cast<std::size_t>((x + y) % 2)]);
    }

    void DrawFlange(Canvas& canvas, Span2D flange)
    {
        canvas.FillRect(flange, red);
        double const bolt_x = (flange.left + flange.right) / 2.0;
        for (int y : flange_bolts_y)
            canvas.FillDisc({ bolt_x, static_cast<double>(y) }, 2.0, white);
    }

    void DrawMovingParts(Canvas& canvas, Kinematics const& at)
    {
        int const s = at.shift;
        double const middle = Kinematics::axis_x + s;
        Span2D const slot { static_cast<int>(std::ceil(middle - slot_half_width)), slot_top,
            static_cast<int>(std::floor(middle + slot_half_width)), slot_bottom };

        DrawCrankBehindYoke(canvas, at, slot);

        // The yoke, with its slot open to the crank behind it.
        Span2D const yoke_now = Shifted(yoke, s);
        for (int y = yoke_now.top; y <= yoke_now.bottom; ++y)
            for (int x = yoke_now.left; x <= yoke_now.right; ++x)
                if (!slot.Contains(x, y))
                    canvas.Set(x, y, orange);
        DrawFlange(canvas, Shifted(left_flange, s));
        DrawFlange(canvas, Shifted(MirroredMoving(left_flange), s));

        // The rods, from each piston's pin to its flange.
        Point const left_boss { left_pin_boss.x + s, left_pin_boss.y };
        Point const right_boss { MirrorMoving(0) - left_pin_boss.x + s, left_pin_boss.y };
        int const left_rod_start = static_cast<int>(left_pin_boss.x) + rod_start;
        Span2D const left_rod { left_rod_start, rod_top, left_flange.left - 1, rod_bottom };
        canvas.FillRect(Shifted(left_rod, s), red);
        canvas.FillRect(Shifted(MirroredMoving(left_rod), s), red);

        DrawPiston(
            canvas, Shifted(left_piston, s), left_boss, true, Shifted(left_bearing_strip, s));
        DrawPiston(canvas, Shifted(MirroredMoving(left_piston), s), right_boss, false,
            Shifted(MirroredMoving(left_bearing_strip), s));

        // The pin in its sliding block, riding in the slot. Its x is the yoke's own middle, and its
        // height is rounded to a whole row, so the ring keeps one shape in every frame.
        Point const pin { middle, std::round(at.pin.y) };
        canvas.FillRing(pin, pin_radius, block_outer_radius, bright_green);
        canvas.FillDisc(pin, pin_radius, blue);
    }

    // The yoke's centre at the height of the crank axis, where the ring leaves it visible.
    void MarkYokeCentre(Canvas& canvas, Kinematics const& at)
    {
        int const x = static_cast<int>(std::ceil(Kinematics::axis_x + at.displacement));
        int const y = static_cast<int>(Kinematics::axis_y);
        if (canvas.At(x, y) != bright_green)
            canvas.Set(x, y, cyan);
    }

} // namespace

Kinematics::Kinematics(int slot)
    : angle(slot * 20 * std::numbers::pi / 180)
    , pin { axis_x + crank_radius * std::cos(angle), axis_y - crank_radius * std::sin(angle) }
    , displacement(crank_radius * std::cos(angle))
    , shift(static_cast<int>(std::lround(displacement)))
{
}

Canvas DrawEngine(int slot)
{
    Canvas canvas(sizes::picture_width, sizes::picture_height, white);
    Kinematics const at(slot);
    DrawFixedParts(canvas);
    DrawMovingParts(canvas, at);
    MarkYokeCentre(canvas, at);
    return canvas;
}

} // namespace frames
