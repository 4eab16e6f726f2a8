// SPDX-License-Identifier: MIT
#include "window/title_bar.h"

#include "base/sizes.h"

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
    , m_colours(NeutralTitleBar(palette()))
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
    painter.fillRect(rect(), active ? m_colours.active_background : m_colours.inactive_background);
    painter.setPen(active ? m_colours.active_text : m_colours.inactive_text);
    // The title's runs of spaces spread its parts across the bar: drawn as they stand, on one
    // line, from the left.
    painter.drawText(TitleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

void TitleBar::SetColours(TitleBarColours colours)
{
    m_colours = colours;
    update();
}

// The press comes in the delay's chores, moments after the user pressed: the window system takes
// the move or the menu from it while the button is still down.
void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit moveWanted();
    else if (event->button() == Qt::RightButton)
        emit windowMenuWanted(mapTo(window(), event->position().toPoint()));
}

// A window of one size has nothing to maximise: a double-click on its bar does nothing.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// The window passes its activation and deactivation on to its children.
bool TitleBar::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}
