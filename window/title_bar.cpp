// SPDX-License-Identifier: MIT
#include "title_bar.h"

#include "sizes.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int margin = sizes::title_margin;
constexpr int padding = sizes::title_padding;
// The window's width, which the title must fit whole.
constexpr int window_width = sizes::title_bar_width;

} // namespace

TitleBar::TitleBar(QString title, QWidget* window)
    : QWidget(window)
    , m_title(std::move(title))
{
    setObjectName(QStringLiteral("TitleBar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitTitle();
    setGeometry(0, 0, window_width, fontMetrics().height() + 2 * padding);
}

void TitleBar::FitTitle()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    while (QFontMetricsF(font).horizontalAdvance(m_title) > window_width - 2 * margin
        && font.pointSizeF() > 4)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    setFont(font);
}

QRect TitleBar::TitleRect() const
{
    return rect().adjusted(margin, 0, -margin, 0);
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    bool const active = isActiveWindow();
    QPalette::ColorGroup const group = active ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(
        rect(), palette().color(group, active ? QPalette::Highlight : QPalette::Window));
    painter.setPen(
        palette().color(group, active ? QPalette::HighlightedText : QPalette::WindowText));
    // The title's runs of spaces spread its parts across the bar: drawn as they stand, on one
    // line, from the left.
    painter.drawText(TitleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

// The window passes its activation and deactivation on to its children.
bool TitleBar::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate
        || event->type() == QEvent::PaletteChange)
        update();
    return QWidget::event(event);
}
