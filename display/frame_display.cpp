// SPDX-License-Identifier: MIT
#include "frame_display.h"

#include "painted_display.h"
#include "server_display.h"
#include "subsurface_display.h"

// Tries the displays in order of preference; PaintedDisplay is made without a test, so the result
// is never null.
std::unique_ptr<FrameDisplay> FrameDisplayFor(QWidget& area, QPoint at)
{
    if (auto server = ServerDisplay::For(area, at))
        return server;
    if (auto subsurface = SubsurfaceDisplay::For(area, at))
        return subsurface;
    return std::make_unique<PaintedDisplay>(area, at);
}
