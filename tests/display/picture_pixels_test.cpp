// SPDX-License-Identifier: MIT
#include "display/picture_pixels.h"
#include "frames/frame_pictures.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qplatformbackingstore.h>
#include <vector>

namespace {

// A small 256-colour picture whose colour table is shorter than its indices reach: the indices
// past the table must come out black, as Qt converts them to opaque pixels. With `whole_table`,
// every index has its colour.
QImage Picture(bool whole_table = false)
{
    QImage picture(13, 7, QImage::Format_Indexed8);
    QList<QRgb> table { qRgb(255, 0, 0), qRgb(0, 128, 255), qRgb(10, 20, 30) };
    if (whole_table)
        table += { qRgb(200, 100, 0), qRgb(255, 255, 255) };
    picture.setColorTable(table);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = static_cast<uchar>((x + 2 * y) % 5);
    return picture;
}

// The target painted white (a translucent green where it has alpha), then the picture painted
// over it by `paint`, through a painter moved to `origin` and clipped to `clip` (none when empty).
template <typename Paint>
QImage Painted(QImage::Format format, QPoint origin, QRegion const& clip, Paint paint)
{
    QImage target(40, 30, format);
    target.fill(target.hasAlphaChannel() ? QColor(0, 200, 0, 90) : QColor(Qt::white));
    QPainter painter(&target);
    painter.translate(origin);
    if (!clip.isEmpty())
        painter.setClipRegion(clip);
    paint(painter);
    return target;
}

struct PaintCase {
    char const* name;
    QImage::Format format;
    QPoint origin;
    QRegion clip;
    QPoint at;
};

class PaintPictureCases : public testing::TestWithParam<PaintCase> { };

// Written straight into the painter's image or drawn by Qt, the result is drawImage's to the pixel:
// moved by the painter's origin, cut by its clip and by the image's edges. The picture's table is
// whole, as the frames' are: for an index past the table drawImage reads whatever lies beyond it
// in memory (Qt 6.4), which the comparison would then depend on. WritePicture's cases show those
// indices black.
TEST_P(PaintPictureCases, GivesWhatDrawImageGives)
{
    PaintCase const& c = GetParam();
    QImage const picture = Picture(true);
    EXPECT_EQ(Painted(c.format, c.origin, c.clip,
                  [&](QPainter& painter) { PaintPicture(painter, c.at, picture); }),
        Painted(c.format, c.origin, c.clip,
            [&](QPainter& painter) { painter.drawImage(c.at, picture); }));
}

INSTANTIATE_TEST_SUITE_P(Painters, PaintPictureCases,
    testing::Values(PaintCase { "plain", QImage::Format_RGB32, {}, {}, { 0, 0 } },
        PaintCase { "at_a_point", QImage::Format_RGB32, {}, {}, { 5, 3 } },
        PaintCase { "moved_origin", QImage::Format_RGB32, { 7, 11 }, {}, { 1, 1 } },
        PaintCase { "clipped", QImage::Format_RGB32, { 2, 2 }, QRect(4, 2, 6, 3), { 3, 1 } },
        PaintCase { "over_the_edges", QImage::Format_RGB32, { 30, 25 }, {}, { 0, 0 } },
        PaintCase { "before_the_edges", QImage::Format_RGB32, { -5, -4 }, {}, { 1, 0 } },
        PaintCase { "clipped_away", QImage::Format_RGB32, {}, QRect(30, 20, 5, 5), { 0, 0 } },
        // A repaint's region of two rectangles: nothing between them is painted.
        PaintCase { "clipped_to_two_parts", QImage::Format_RGB32, { 2, 2 },
            QRegion(1, 0, 3, 2) + QRegion(6, 4, 5, 3), { 0, 0 } },
        // Targets with alpha, such as Qt's X11 backing store: the picture covers what was there.
        PaintCase { "premultiplied", QImage::Format_ARGB32_Premultiplied, { 7, 11 }, {}, { 1, 1 } },
        PaintCase { "with_alpha", QImage::Format_ARGB32, { 2, 2 }, QRect(4, 2, 6, 3), { 3, 1 } },
        // Qt's own drawing where the target is not 32-bit pixels.
        PaintCase { "sixteen_bit", QImage::Format_RGB16, { 1, 2 }, {}, { 3, 3 } }),
    [](testing::TestParamInfo<PaintCase> const& painter) {
        return std::string(painter.param.name);
    });

// A widget placed inside its window paints into the window's backing store: the picture lands at
// the widget's place there, and only there.
class PictureWidget final : public QWidget {
public:
    PictureWidget(QImage picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        PaintPicture(painter, QPoint(2, 1), m_picture);
    }

private:
    QImage m_picture;
};

// The picture widget placed inside its window; Store() is the window's backing store as Qt left
// it.
class PaintPictureInAWindow : public testing::Test {
protected:
    void SetUp() override
    {
        window.setFixedSize(picture.width() + 20, picture.height() + 40);
        widget = new PictureWidget(picture, &window);
        widget->setGeometry(9, 17, picture.width() + 4, picture.height() + 2);
    }

    QImage Store() const
    {
        auto const* painted
            = dynamic_cast<QImage const*>(window.backingStore()->handle()->paintDevice());
        return painted ? painted->convertToFormat(QImage::Format_RGB32) : QImage();
    }

    QImage const picture = FramePicture(1);
    QWidget window;
    PictureWidget* widget = nullptr;
};

TEST_F(PaintPictureInAWindow, LandsAtTheWidgetsPlaceInItsWindowsBackingStore)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    widget->repaint();
    QImage const store = Store();
    EXPECT_EQ(store.copy(QRect(QPoint(11, 18), picture.size())),
        picture.convertToFormat(QImage::Format_RGB32));
    // The widget's own edge, beside the picture, and the window outside the widget are untouched.
    EXPECT_EQ(store.pixel(10, 18), qRgb(255, 255, 255));
    EXPECT_EQ(store.pixel(3, 3), window.palette().window().color().rgb());
}

// A repaint of part of the area writes only that part: Qt gives a paint event's region to the
// paint engine as its system clip, not to the painter. Where a widget lies over the rest of the
// picture, the window's backing store keeps that widget's pixels.
TEST_F(PaintPictureInAWindow, WritesOnlyTheRegionOfThePaintEvent)
{
    auto* cover = new QWidget(&window);
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    QColor const covered(255, 0, 255);
    palette.setColor(QPalette::Window, covered);
    cover->setPalette(palette);
    QRect const corner(0, 0, 10, 10);
    cover->setGeometry(widget->geometry().adjusted(corner.width(), 0, 0, 0));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    widget->repaint(corner);
    QImage const store = Store();
    // The corner asked for shows the picture, the rest the widget over it.
    EXPECT_EQ(store.copy(QRect(QPoint(11, 18), QSize(8, 9))),
        picture.convertToFormat(QImage::Format_RGB32).copy(0, 0, 8, 9));
    QImage expected(cover->size(), QImage::Format_RGB32);
    expected.fill(covered);
    EXPECT_EQ(store.copy(cover->geometry()), expected);
}

struct WriteCase {
    char const* name;
    int scale;
    std::size_t extra_stride;
};

class WritePictureCases : public testing::TestWithParam<WriteCase> { };

// Every picture pixel becomes a block of scale × scale opaque pixels, rows `stride` apart; what
// lies between the rows is left alone.
TEST_P(WritePictureCases, WritesOpaqueBlocksRowsAStrideApart)
{
    WriteCase const& c = GetParam();
    QImage const picture = Picture();
    QImage const expected = picture.convertToFormat(QImage::Format_RGB32);
    auto const scale = static_cast<std::size_t>(c.scale);
    std::size_t const width = static_cast<std::size_t>(picture.width()) * scale;
    std::size_t const stride = width + c.extra_stride;
    std::vector<std::uint32_t> out(
        stride * static_cast<std::size_t>(picture.height()) * scale, 0x12345678u);
    WritePicture(picture, out.data(), stride, c.scale);
    for (int y = 0; y < picture.height() * c.scale; ++y) {
        for (int x = 0; x < picture.width() * c.scale; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)],
                expected.pixel(x / c.scale, y / c.scale) | 0xff000000u)
                << x << ", " << y;
        for (std::size_t gap = width; gap < stride; ++gap)
            ASSERT_EQ(out[static_cast<std::size_t>(y) * stride + gap], 0x12345678u);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WritePictureCases,
    testing::Values(WriteCase { "unscaled", 1, 0 }, WriteCase { "unscaled_padded", 1, 3 },
        WriteCase { "doubled", 2, 0 }, WriteCase { "doubled_padded", 2, 5 },
        WriteCase { "tripled", 3, 0 }),
    [](testing::TestParamInfo<WriteCase> const& layout) { return std::string(layout.param.name); });

// A buffer that holds one frame becomes another by the pixels in which the two differ, whichever
// two frames they are, at the scales the Wayland buffers use: the result is the whole frame as
// WritePicture writes it, and the part that changed holds every pixel that differs and no more.
TEST(WritePictureChanges, TurnsOneFrameIntoAnother)
{
    for (int scale : { 1, 2, 3 })
        for (auto [from, to] :
            { std::pair { 1, 2 }, std::pair { 5, 14 }, std::pair { 18, 1 }, std::pair { 7, 7 } }) {
            QImage const before = FramePicture(from);
            QImage const after = FramePicture(to);
            auto const stride
                = static_cast<std::size_t>(before.width()) * static_cast<std::size_t>(scale);
            std::vector<std::uint32_t> buffer(stride * static_cast<std::size_t>(before.height())
                * static_cast<std::size_t>(scale));
            std::vector<std::uint32_t> expected(buffer.size());
            WritePicture(before, buffer.data(), stride, scale);
            WritePicture(after, expected.data(), stride, scale);
            QRect const changed = WritePictureChanges(before, after, buffer.data(), stride, scale);
            EXPECT_TRUE(buffer == expected) << from << " to " << to << " at scale " << scale;
            EXPECT_EQ(changed, DifferingPart(before, after));
            QRect differing;
            for (int y = 0; y < before.height(); ++y)
                for (int x = 0; x < before.width(); ++x)
                    if (before.pixelIndex(x, y) != after.pixelIndex(x, y))
                        differing |= QRect(x, y, 1, 1);
            EXPECT_EQ(changed, differing) << from << " to " << to;
        }
}

} // namespace
