// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "frames/frame_pictures.h"
#include "tests/desktop/expected_icon.h"
#include "window/image_holder.h"
#include "window/main_window.h"
#include "window/picture_area.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(FramePicture, counter);
        area = window->findChild<PictureArea*>(QStringLiteral("Picture1"));
        ASSERT_NE(area, nullptr);
    }

    void ShowAndActivate()
    {
        window->ShowCentred();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->HasBeenActivated(); }, 5000));
    }

    anim::Morvane_Zaveth& z() { return window->zaveth(); }

    anim::BusyMicrosecondCounter counter;
    std::unique_ptr<MainWindow> window;
    PictureArea* area = nullptr;
};

TEST_F(MainWindowTest, TitleKeepsEverySpace)
{
    QString const expected = QStringLiteral(
        "                                    Zaveth Engine                                         "
        "       Use:  SpaceBar / * , . + - mouse                               ESC to Quit");
    EXPECT_EQ(window->windowTitle().size(), 171);
    EXPECT_EQ(window->windowTitle(), expected);
    EXPECT_EQ(window->objectName(), QStringLiteral("Morvane_Zaveth"));
}

TEST_F(MainWindowTest, FixedSizeWithTitleBarOnly)
{
    EXPECT_EQ(window->size(), QSize(sizes::window_width, sizes::window_height));
    EXPECT_EQ(window->minimumSize(), QSize(sizes::window_width, sizes::window_height));
    EXPECT_EQ(window->maximumSize(), QSize(sizes::window_width, sizes::window_height));
    Qt::WindowFlags const flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (auto hint : { Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
             Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint })
        EXPECT_FALSE(flags.testFlag(hint)) << hint;
}

// The icon's three images: 32 × 32 in black and white (the icon's look where it is shown
// disabled), 32 × 32 and 16 × 16 in 16 colours, each showing the drawing pixel for pixel.
TEST_F(MainWindowTest, IconHasItsThreeImages)
{
    using namespace expected_icon;
    QIcon const icon = window->windowIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> { { 32, 32 }, { 16, 16 } }));
    EXPECT_EQ(icon.availableSizes(QIcon::Disabled), (QList<QSize> { { 32, 32 } }));
    auto const image = [&](int size, QIcon::Mode mode = QIcon::Normal) {
        return icon.pixmap({ size, size }, mode).toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(image(32, QIcon::Disabled), Picture(at32, true));
    EXPECT_EQ(image(32), Picture(at32));
    EXPECT_EQ(image(16), Picture(at16));
}

TEST_F(MainWindowTest, PictureAreaIsDockedAtTheTopAndTakesTheFocus)
{
    EXPECT_EQ(area->geometry(), QRect(0, 0, sizes::window_width, 768));
    EXPECT_EQ(area->parentWidget(), window.get());
    ShowAndActivate();
    EXPECT_TRUE(area->hasFocus());
    // The only widget that can take the focus: every other child is a hidden holder.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child != area) {
            EXPECT_TRUE(child->isHidden()) << child->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, HiddenHoldersCarryTheFrames)
{
    for (int j = 1; j <= 18; ++j) {
        auto* holder = area->findChild<ImageHolder*>(QStringLiteral("Image%1").arg(j));
        ASSERT_NE(holder, nullptr) << j;
        EXPECT_EQ(holder->parentWidget(), area);
        EXPECT_TRUE(holder->isHidden());
        EXPECT_EQ(holder->geometry(), QRect(QPoint(0, 0), ImageHolder::picture_size));
        QImage const& picture = holder->picture().image;
        EXPECT_EQ(picture.size(), ImageHolder::picture_size);
        EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
        EXPECT_EQ(picture, FramePicture(j)) << j;
    }
}

TEST_F(MainWindowTest, ShownPictureFillsTheInnerAreaUnscaled)
{
    ShowAndActivate();
    auto* holder = area->findChild<ImageHolder*>(QStringLiteral("Image7"));
    area->Take(holder->picture());
    area->ShowPicture(holder->picture());
    // What the screen shows, as showing left it; a grab of the widget would paint it afresh.
    QImage const shown = window->screen()
                             ->grabWindow(window->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(area->geometry());
    QImage const expected = holder->picture().image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(QRect(QPoint(1, 1), ImageHolder::picture_size)), expected);
    // The one-pixel border around it.
    EXPECT_NE(shown.pixel(0, 0), shown.pixel(1, 1));
    EXPECT_EQ(area->shown(), &holder->picture());
}

// A mouse event at a widget position, sent as the window system's would arrive. (QTest's own
// functions take the null point 0,0 for "the widget's centre", and the frame's corner is there.)
void SendMouse(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton,
    Qt::MouseButtons held = Qt::NoButton)
{
    QPointF const global = to->mapToGlobal(at);
    QMouseEvent event(type, at, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// The one-pixel border around the picture: with no button held, moves, clicks and double-clicks
// over it reach no handler.
TEST_F(MainWindowTest, TheBorderIsNotThePicture)
{
    ShowAndActivate();
    struct Case {
        char const* where;
        QPoint pixel;
    };
    for (auto [where, pixel] : {
             Case { "left side", { 0, 150 } },
             Case { "top side", { 475, 0 } },
             Case { "right side", { 950, 150 } },
             Case { "bottom side", { 475, 767 } },
             Case { "top-left corner", { 0, 0 } },
             Case { "top-right corner", { 950, 0 } },
             Case { "bottom-left corner", { 0, 767 } },
             Case { "bottom-right corner", { 950, 767 } },
         }) {
        SCOPED_TRACE(where);
        z().nm = 0;
        z().k = 123.0f;
        SendMouse(area, QEvent::MouseMove, pixel);
        EXPECT_EQ(z().k, 123.0f) << "a move set the speed";
        z().nm = 1;
        z().n = 7;
        SendMouse(area, QEvent::MouseMove, pixel);
        EXPECT_EQ(z().n, 7) << "a move gave a mouse-stepping command";
        z().nm = 0;
        SendMouse(area, QEvent::MouseButtonPress, pixel, Qt::LeftButton, Qt::LeftButton);
        SendMouse(area, QEvent::MouseButtonRelease, pixel, Qt::LeftButton);
        EXPECT_EQ(z().nm, 0) << "a click switched mouse-stepping";
        // A double-click that reached its handler would end the child with status 0.
        EXPECT_EXIT(
            {
                SendMouse(area, QEvent::MouseButtonDblClick, pixel, Qt::LeftButton, Qt::LeftButton);
                std::_Exit(3);
            },
            testing::ExitedWithCode(3), "");
    }
    // The same moves one pixel further in reach the handler: the test above is not blind.
    z().k = 123.0f;
    SendMouse(area, QEvent::MouseMove, QPoint(1, 150));
    EXPECT_EQ(z().k, 0.0f);
}

// Pixel column c and row r of the inner area arrive in the user scale: 14.88281 units across the
// 949 inner columns, 29.84375 down the 766 inner rows. The picture's own edge pixels are inside:
// the first row and column report 0, the last column just under the full width. (The last
// visible row is the window's; the area goes on below it.)
TEST_F(MainWindowTest, PointerPositionsArriveInTheUserScale)
{
    ShowAndActivate();
    float const w = 14.8828077f, h = 29.84375f;
    struct Case {
        QPoint pixel;
        float x, y;
    };
    for (auto [pixel, x, y] : {
             Case { { 1, 1 }, 0.0f, 0.0f },
             Case { { 949, 1 }, 948 * w / 949, 0.0f },
             Case { { 475, 150 }, 474 * w / 949, 149 * h / 766 },
             Case { { 1, 300 }, 0.0f, 299 * h / 766 },
             Case { { 949, 300 }, 948 * w / 949, 299 * h / 766 },
         }) {
        SCOPED_TRACE(testing::Message() << pixel.x() << "," << pixel.y());
        // From elsewhere each time: Qt drops a move that goes nowhere.
        z().nm = 1;
        z().n = 7;
        QTest::mouseMove(area, QPoint(400, 100));
        QTest::mouseMove(area, pixel);
        EXPECT_FLOAT_EQ(z().yyy, y);
        z().nm = 0;
        z().k = 123.0f;
        QTest::mouseMove(area, QPoint(400, 100));
        QTest::mouseMove(area, pixel);
        EXPECT_FLOAT_EQ(z().k, static_cast<float>(double(x) * 70 * double(y)));
        EXPECT_GE(z().k, 0.0f);
        EXPECT_LT(x, w);
        QTest::mouseClick(area, Qt::LeftButton, {}, pixel);
        EXPECT_EQ(z().nm, 1) << "the click did not count";
        QTest::mouseClick(area, Qt::LeftButton, {}, pixel);
        EXPECT_EQ(z().nm, 0);
    }
}

// A drag that began on the frame is no drag of the picture's: past the edge it reaches no
// handler, over the picture it counts as any move there does, and its release is no click.
TEST_F(MainWindowTest, DragFromTheFrameReachesNoHandlerOutside)
{
    ShowAndActivate();
    z().k = 123.0f;
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(0, 100));
    QTest::mouseMove(area, QPoint(-40, 100));
    EXPECT_EQ(z().k, 123.0f);
    QTest::mouseMove(area, QPoint(300, 100));
    EXPECT_GT(z().k, 0.0f);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(z().nm, 0);
}

// A drag whose release never arrives (the window system broke the pointer grab) is over once the
// pointer moves with no button held: the frame is then the border again.
TEST_F(MainWindowTest, DragWithALostReleaseEndsAtTheNextMoveWithNoButton)
{
    ShowAndActivate();
    SendMouse(area, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    SendMouse(area, QEvent::MouseMove, QPoint(200, 100), Qt::NoButton, Qt::NoButton);
    z().k = 123.0f;
    for (QPoint const outside : { QPoint(0, 150), QPoint(-40, 100), QPoint(475, 0) }) {
        SendMouse(area, QEvent::MouseMove, outside, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(z().k, 123.0f) << outside.x() << "," << outside.y();
    }
}

// At a device scale of 2 the window's bottom row of device pixels lies at y = 300.5: a click there
// is on the picture and counts.
TEST_F(MainWindowTest, ClickOnTheBottomDeviceRowCounts)
{
    ShowAndActivate();
    for (QPointF const at : { QPointF(400, 300.5), QPointF(949.5, 300.5) }) {
        int const before = z().nm;
        SendMouse(area, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendMouse(area, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        EXPECT_NE(z().nm, before) << at.x() << "," << at.y();
    }
}

TEST_F(MainWindowTest, DraggedOutsideGivesNegativeCoordinates)
{
    ShowAndActivate();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 100));
    z().nm = 1;
    // Over the frame's top row on the way out, then beyond it.
    QTest::mouseMove(area, QPoint(100, 0));
    EXPECT_LT(z().yyy, 0.0f);
    EXPECT_EQ(z().n, -2);
    z().n = 7;
    QTest::mouseMove(area, QPoint(100, -60));
    EXPECT_LT(z().yyy, 0.0f);
    EXPECT_EQ(z().n, -2);
    z().nm = 0;
    QTest::mouseMove(area, QPoint(-40, 100));
    EXPECT_LT(z().k, 0.0f);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(-40, 100));
    EXPECT_EQ(z().nm, 0); // released outside: no click
}

TEST_F(MainWindowTest, KeysReachTheAnimationWithoutAClick)
{
    ShowAndActivate();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, area);
    QTest::keyClick(focused, Qt::Key_Slash, {}, 0);
    EXPECT_EQ(z().n, -2);
    QTest::keyClicks(focused, QStringLiteral("+-"));
    EXPECT_EQ(z().n, -1);
    z().n = 7;
    QTest::keyClick(focused, Qt::Key_Shift); // produces no character
    QTest::keyClick(focused, Qt::Key_A);
    EXPECT_EQ(z().n, 7);
}

TEST_F(MainWindowTest, EveryCharacterOfAKeyIsOnePress)
{
    QKeyEvent keys(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("-x/"));
    QApplication::sendEvent(area, &keys);
    EXPECT_EQ(z().n, -2);
    QKeyEvent more(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("/*q"));
    QApplication::sendEvent(area, &more);
    EXPECT_EQ(z().n, 2);
}

TEST_F(MainWindowTest, LeftClickOverTheAreaTogglesMouseStepping)
{
    ShowAndActivate();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(z().nm, 1);
    QTest::mouseClick(area, Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(z().nm, 1);
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(z().nm, 0);
    // Released below the window, over the hidden part of the tall area: no click.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(300, 500));
    EXPECT_EQ(z().nm, 0);
}

using MainWindowDeathTest = MainWindowTest;

TEST_F(MainWindowDeathTest, ExitsEndTheProcessWithSuccess)
{
    ShowAndActivate();
    EXPECT_EXIT(QTest::keyClick(area, Qt::Key_Escape), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(200, 100)),
        testing::ExitedWithCode(0), "");
    // The window system's close request, as Alt+F4 or a taskbar sends it.
    EXPECT_EXIT(window->close(), testing::ExitedWithCode(0), "");
}

TEST(FramePictureDeathTest, UndecodableFrameEndsTheProgramNamingIt)
{
    unsigned char const broken[] = { 'B', 'M', 0, 0, 1, 2, 3 };
    EXPECT_EXIT(DecodeFrame(5, broken), testing::ExitedWithCode(1), "frame 5 \\(Image5\\)");
}

} // namespace
