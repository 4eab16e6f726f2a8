// SPDX-License-Identifier: MIT
#include "window/picture_area.h"

#include "anim/morvane_zaveth.h"
#include "base/colours.h"
#include "base/picture_units.h"
#include "display/frame_display.h"
#include "window/picture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {

const QColor border_colour = QColor::fromRgb(picture_border_colour);
const QColor empty_colour(Qt::white);

} // namespace

PictureArea::PictureArea(anim::Morvane_Zaveth& zaveth, QWidget* parent)
    : QWidget(parent)
    , m_zaveth(zaveth)
{
    setObjectName(QStringLiteral("Picture1"));
    setGeometry(QRect(QPoint(0, 0), outer_size));
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive with no button held, too: they set the speed.
    setMouseTracking(true);
    // Every pixel is painted by paintEvent, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PictureArea::~PictureArea() = default;

void PictureArea::Take(const anim::Picture& picture)
{
    if (!m_display)
        m_display = FrameDisplayFor(*this, QPoint(border_width, border_width), m_wayland);
    m_taken.push_back(&picture);
    if (!m_display->Take(picture.index, picture.image))
        PaintInstead();
}

void PictureArea::PaintInstead()
{
    m_display = PaintedFrameDisplay(*this, QPoint(border_width, border_width));
    for (const anim::Picture* taken : m_taken)
        m_display->Take(taken->index, taken->image);
    if (m_shown.get())
        m_display->Show(m_shown.get()->index);
}

void PictureArea::ShowPicture(const anim::Picture& picture)
{
    if (m_shown.Change(picture))
        m_display->Show(picture.index);
}

void PictureArea::FinishShowing()
{
    if (!m_display)
        return;
    m_display->WaitUntilShown();
    if (m_display->Lost())
        PaintInstead();
}

// Moved in its window (the window's size or title bar changed): a way of showing that puts the
// frames over the window learns the new place now, before the window's next commit, which puts
// both in place at once.
void PictureArea::moveEvent(QMoveEvent* event)
{
    if (m_display)
        m_display->Follow();
    QWidget::moveEvent(event);
}

void PictureArea::Deliver(std::function<void()> input)
{
    if (m_holding)
        m_held.push_back(std::move(input));
    else
        input();
}

void PictureArea::DeliverHeldInput()
{
    // A handler may end the program: whatever came after it is never delivered.
    auto held = std::exchange(m_held, {});
    for (auto const& input : held)
        input();
}

QRect PictureArea::PictureRect(const anim::Picture& picture)
{
    return { QPoint(border_width, border_width), picture.image.size() };
}

QPointF PictureArea::ToUserScale(QPointF position)
{
    QPointF const inner = position - QPointF(border_width, border_width);
    picture_units::Place const place = picture_units::FromPixels(inner.x(), inner.y());
    return { place.x, place.y };
}

bool PictureArea::IsInside(QPointF position)
{
    QPointF const inner = position - QPointF(border_width, border_width);
    return inner.x() >= 0 && inner.y() >= 0 && inner.x() < inner_size.width()
        && inner.y() < inner_size.height();
}

bool PictureArea::IsVisible(QPointF position) const
{
    // The area is taller than the window; only the part inside the window counts as over it. The
    // position is not rounded: at a device scale of 2 the bottom row of device pixels lies half a
    // pixel above the window's edge.
    QPointF const in_window = mapToParent(position);
    QSize const window = parentWidget()->size();
    return in_window.x() >= 0 && in_window.y() >= 0 && in_window.x() < window.width()
        && in_window.y() < window.height();
}

// Called on every pass that shows a new frame, for the picture's rectangle only: then it copies
// the picture and nothing else. The frame and the empty rest of the area are painted only when the
// window system asks for them.
void PictureArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QRect const dirty = event->rect();
    QRect const inner(QPoint(border_width, border_width), inner_size);
    anim::Picture const* shown = m_shown.get();
    QRect const picture_rect = shown ? PictureRect(*shown) : QRect();
    if (shown)
        m_display->Paint(painter, shown->index);
    if (picture_rect.contains(dirty))
        return;

    QRect const outer = rect();
    painter.fillRect(QRect(outer.topLeft(), QSize(outer.width(), border_width)), border_colour);
    painter.fillRect(QRect(outer.topLeft(), QSize(border_width, outer.height())), border_colour);
    painter.fillRect(
        QRect(QPoint(outer.right() + 1 - border_width, 0), QSize(border_width, outer.height())),
        border_colour);
    painter.fillRect(
        QRect(QPoint(0, outer.bottom() + 1 - border_width), QSize(outer.width(), border_width)),
        border_colour);
    for (QRect const& rest : (QRegion(dirty & inner) - picture_rect))
        painter.fillRect(rest, empty_colour);
}

void PictureArea::keyPressEvent(QKeyEvent* event)
{
    QString const text = event->text();
    // Some platforms give Esc no text; the animation still needs its character.
    if (text.isEmpty() && event->key() == Qt::Key_Escape) {
        Deliver([this] { m_zaveth.KeyPress(anim::Morvane_Zaveth::escape); });
        return;
    }
    // A key, or an input method, can produce several characters at once: each is one key press.
    for (QChar const character : text)
        Deliver([this, code = character.unicode()] { m_zaveth.KeyPress(code); });
}

// The frame is the area's border, not the picture: hovering over it or clicking it does nothing.
// A drag that began inside goes on delivering its moves wherever the pointer goes, past the left
// or top edge too, where the coordinates turn negative.
void PictureArea::mouseMoveEvent(QMouseEvent* event)
{
    // A drag whose release never came (a pointer grab broken by the window system) is over once
    // the pointer moves with no button held.
    if (event->buttons() == Qt::NoButton)
        m_dragging_from_inside = false;
    if (!IsInside(event->position()) && !m_dragging_from_inside)
        return;
    QPointF const at = ToUserScale(event->position());
    Deliver([this, x = static_cast<float>(at.x()), y = static_cast<float>(at.y())] {
        m_zaveth.MouseMove(x, y);
    });
}

void PictureArea::mousePressEvent(QMouseEvent* event)
{
    // Only a press that starts a drag decides where the drag began; further buttons pressed
    // during it change nothing.
    if (event->buttons() == event->button())
        m_dragging_from_inside = IsInside(event->position());
    if (event->button() == Qt::LeftButton)
        m_left_pressed = IsInside(event->position());
}

// A click is a left press and release both over the picture: a drag that ends outside it is none.
void PictureArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        m_dragging_from_inside = false;
    if (event->button() != Qt::LeftButton)
        return;
    bool const was_pressed = std::exchange(m_left_pressed, false);
    if (was_pressed && IsInside(event->position()) && IsVisible(event->position()))
        Deliver([this] { m_zaveth.Click(); });
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsInside(event->position()))
        Deliver([this] { m_zaveth.DblClick(); });
}
