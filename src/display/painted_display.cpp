// SPDX-License-Identifier: MIT
#include "display/painted_display.h"

#include <QPainter>
#include <QWidget>

PaintedDisplay::PaintedDisplay(QWidget& area, QPoint at)
    : m_area(area)
    , m_at(at)
{
}

QPixmap& PaintedDisplay::At(int index)
{
    return EntryOf(m_converted, index);
}

bool PaintedDisplay::Take(int index, QImage const& picture)
{
    QPixmap& converted = At(index);
    if (converted.isNull())
        converted = QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32));
    return true;
}

// Painted at once: the picture is in the backing store and on its way to the screen when this
// returns.
void PaintedDisplay::Show(int index)
{
    m_area.repaint(QRect(m_at, At(index).size()));
}

void PaintedDisplay::Paint(QPainter& painter, int index)
{
    painter.drawPixmap(m_at, At(index));
}
