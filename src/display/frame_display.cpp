// SPDX-License-Identifier: MIT
#include "display/frame_display.h"

#include "display/painted_display.h"
#include "display/wayland/subsurface_display.h"
#include "display/x11/server_display.h"

// Tries the X server's way first, then the Wayland subsurface; each gives null where it cannot
// serve, and Qt's painting, which needs neither, comes last, so the result is never null.
std::unique_ptr<FrameDisplay> FrameDisplayFor(
    QWidget& area, QPoint at, std::shared_ptr<WaylandClient> const& wayland)
{
    if (auto server = ServerDisplay::For(area, at))
        return server;
    if (auto subsurface = SubsurfaceDisplay::For(area, at, wayland))
        return subsurface;
    return PaintedFrameDisplay(area, at);
}

std::unique_ptr<FrameDisplay> PaintedFrameDisplay(QWidget& area, QPoint at)
{
    return std::make_unique<PaintedDisplay>(area, at);
}
