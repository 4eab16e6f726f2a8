// SPDX-License-Identifier: MIT
#pragma once

#include "display/frame_display.h"

#include <QPixmap>
#include <vector>

// Frames painted by Qt into the window's backing store, which Qt then puts on screen. Each picture
// is converted once into the backing store's own opaque 32-bit format, so that showing one is a
// plain copy. (A pixmap made straight from the indexed picture stays indexed and would look up
// every pixel's colour on every paint.) Works on every platform Qt paints on.
class PaintedDisplay final : public FrameDisplay {
public:
    PaintedDisplay(QWidget& area, QPoint at);

    bool Take(int index, QImage const& picture) override;
    void Show(int index) override;
    void WaitUntilShown() override { }
    void Paint(QPainter& painter, int index) override;

private:
    QPixmap& At(int index);

    QWidget& m_area;
    QPoint m_at;
    // Each picture converted, by its index.
    std::vector<QPixmap> m_converted;
};
