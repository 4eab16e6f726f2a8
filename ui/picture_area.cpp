// SPDX-License-Identifier: MIT
#include "picture_area.h"

#include "morvane_zaveth.h"
#include "picture.h"
#include "server_pictures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {

const QColor frame_colour(64, 64, 64);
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

// The way of showing is chosen once, when the first picture is made ready: by then the window
// exists on the display.
void PictureArea::Prepare(anim::Picture& picture)
{
    if (picture.on_server != 0)
        return;
    if (!std::exchange(m_server_asked, true)) {
        m_server = ServerPictures::ForWindow(*window());
        if (m_server)
            window()->windowHandle()->installEventFilter(this);
    }
    if (!m_server) {
        PrepareToPaint(picture);
        return;
    }
    picture.on_server = m_server->Upload(picture.image);
    // Once in the server, the picture is painted by Qt only when the window is exposed; the
    // indexed picture does for that.
    picture.converted = QPixmap();
}

void PictureArea::PrepareToPaint(anim::Picture& picture)
{
    if (picture.converted.isNull())
        picture.converted = QPixmap::fromImage(picture.image.convertToFormat(QImage::Format_RGB32));
}

void PictureArea::show(const anim::Picture& picture)
{
    // The loop shows the current picture on every pass, also when the engine stands still;
    // showing the same picture again would put the same pixels on screen.
    if (&picture == m_shown)
        return;
    m_shown = &picture;
    QRect const where = PictureRect(picture);
    // The server's copy is unscaled; a window moved to a scaled screen is painted by Qt, and so
    // is a picture not yet in the server. Either way the picture goes on screen now.
    if (m_server && picture.on_server != 0 && devicePixelRatio() == 1.0)
        m_server->Show(picture.on_server, mapTo(window(), where.topLeft()), where.size());
    else
        repaint(where);
}

void PictureArea::FinishShowing()
{
    if (m_server)
        m_server->WaitUntilShown();
}

// Frames shown by the server's copy are not in Qt's backing store, which still holds the
// picture of the last time Qt painted. When the window system asks for part of the window again,
// Qt puts back what its backing store holds: have it paint the current picture there first.
bool PictureArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_shown)
        update(PictureRect(*m_shown));
    return QWidget::eventFilter(watched, event);
}

QRect PictureArea::PictureRect(const anim::Picture& picture)
{
    return { QPoint(frame_width, frame_width), picture.image.size() };
}

QPointF PictureArea::ToUserScale(QPointF position)
{
    QPointF const inner = position - QPointF(frame_width, frame_width);
    return { inner.x() * scale_width / inner_size.width(),
        inner.y() * scale_height / inner_size.height() };
}

bool PictureArea::IsInside(QPointF position)
{
    QPointF const inner = position - QPointF(frame_width, frame_width);
    return inner.x() >= 0 && inner.y() >= 0 && inner.x() < inner_size.width()
        && inner.y() < inner_size.height();
}

QRect PictureArea::VisibleRect() const
{
    // The area is taller than the window; only the part inside the window counts as over it.
    return rect() & QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
}

// Called on every pass that shows a new frame, for the picture's rectangle only: then it copies
// the picture and nothing else. The frame and the empty rest of the area are painted only when the
// window system asks for them.
void PictureArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QRect const dirty = event->rect();
    QRect const inner(QPoint(frame_width, frame_width), inner_size);
    QRect const picture_rect = m_shown ? PictureRect(*m_shown) : QRect();
    if (m_shown && !m_shown->converted.isNull())
        painter.drawPixmap(picture_rect.topLeft(), m_shown->converted);
    else if (m_shown)
        painter.drawImage(picture_rect.topLeft(), m_shown->image);
    if (picture_rect.contains(dirty))
        return;

    QRect const outer = rect();
    painter.fillRect(QRect(outer.topLeft(), QSize(outer.width(), frame_width)), frame_colour);
    painter.fillRect(QRect(outer.topLeft(), QSize(frame_width, outer.height())), frame_colour);
    painter.fillRect(
        QRect(QPoint(outer.right() + 1 - frame_width, 0), QSize(frame_width, outer.height())),
        frame_colour);
    painter.fillRect(
        QRect(QPoint(0, outer.bottom() + 1 - frame_width), QSize(outer.width(), frame_width)),
        frame_colour);
    for (QRect const& rest : (QRegion(dirty & inner) - picture_rect))
        painter.fillRect(rest, empty_colour);
}

void PictureArea::keyPressEvent(QKeyEvent* event)
{
    QString const text = event->text();
    // Some platforms give Esc no text; the animation still needs its character.
    if (text.isEmpty() && event->key() == Qt::Key_Escape) {
        m_zaveth.KeyPress(anim::Morvane_Zaveth::escape);
        return;
    }
    // A key, or an input method, can produce several characters at once: each is one key press.
    for (QChar const character : text)
        m_zaveth.KeyPress(character.unicode());
}

// The frame is the area's border, not the picture: hovering over it or clicking it does nothing.
// A drag that began inside goes on delivering its moves wherever the pointer goes, past the left
// or top edge too, where the coordinates turn negative.
void PictureArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!IsInside(event->position()) && !m_dragging_from_inside)
        return;
    QPointF const at = ToUserScale(event->position());
    m_zaveth.MouseMove(static_cast<float>(at.x()), static_cast<float>(at.y()));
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
    if (was_pressed && IsInside(event->position())
        && VisibleRect().contains(event->position().toPoint()))
        m_zaveth.Click();
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsInside(event->position()))
        m_zaveth.DblClick();
}
