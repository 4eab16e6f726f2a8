// SPDX-License-Identifier: MIT
#include "painted_display.h"

#include <QPainter>
#include <QWidget>

PaintedDisplay::PaintedDisplay(QWidget& area, QPoint at)
    : m_area(area)
    , m_at(at)
{
}

PaintedDisplay::Frame& PaintedDisplay::At(int index)
{
    if (static_cast<std::size_t>(index) >= m_frames.size())
        m_frames.resize(static_cast<std::size_t>(index) + 1);
    return m_frames[static_cast<std::size_t>(index)];
}

void PaintedDisplay::Take(int index, QImage const& picture)
{
    Frame& frame = At(index);
    frame.picture = &picture;
    if (frame.converted.isNull())
        frame.converted = QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32));
}

// Painted at once: the picture is in the backing store and on its way to the screen when this
// returns.
void PaintedDisplay::Show(int index)
{
    m_area.repaint(QRect(m_at, At(index).picture->size()));
}

void PaintedDisplay::Paint(QPainter& painter, int index)
{
    Frame const& frame = At(index);
    painter.drawPixmap(m_at, frame.converted);
}
