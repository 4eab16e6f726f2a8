// SPDX-License-Identifier: MIT
#include "frame_pictures.h"
#include "main_window.h"
#include "picture_area.h"
#include "sizes.h"
#include "title_bar.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The window as on Wayland, where it draws its own title bar.
class OwnTitleBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        window
            = std::make_unique<MainWindow>(FramePicture, counter, MainWindow::TitleBarBy::window);
        bar = window->titleBar();
        ASSERT_NE(bar, nullptr);
    }

    QImage Bar() const { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    anim::BusyMicrosecondCounter counter;
    std::unique_ptr<MainWindow> window;
    TitleBar* bar = nullptr;
};

// The bar across the top, the picture area below it, the window their one size; Qt holds the
// window to no size, so that it can take what a compositor gives it, and draws no frame.
TEST_F(OwnTitleBarTest, TheBarSitsAboveThePictureArea)
{
    int const height = bar->height();
    EXPECT_GE(height, 12);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, sizes::title_bar_width, height));
    EXPECT_EQ(window->pictureArea().geometry(), QRect(0, height, sizes::window_width, 768));
    EXPECT_EQ(window->OneSize(), QSize(sizes::window_width, sizes::window_height + height));
    EXPECT_EQ(window->size(), window->OneSize());
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);

    // Made to fill an output, the bar spans it; the picture stays at the top left.
    window->show();
    window->resize(1500, 800);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1500, height));
    EXPECT_EQ(window->pictureArea().geometry(), QRect(0, height, sizes::window_width, 768));
}

TEST(TitleBarOfThePlatform, OnlyWaylandGetsTheWindowsOwn)
{
    // The tests run on Qt's offscreen platform, whose windows an X11-like system frames.
    EXPECT_EQ(MainWindow::TitleBarOfThePlatform(), MainWindow::TitleBarBy::window_system);
    anim::BusyMicrosecondCounter counter;
    MainWindow window(FramePicture, counter);
    EXPECT_EQ(window.titleBar(), nullptr);
}

// The whole title, on one line, in the bar's font: its last part lies in the bar's right third,
// and the bar's last pixels are clear of it.
TEST_F(OwnTitleBarTest, TheWholeTitleFits)
{
    QFontMetricsF const metrics(bar->font());
    EXPECT_LE(metrics.horizontalAdvance(MainWindow::title), bar->TitleRect().width());
    QImage const image = Bar();
    QRgb const background = image.pixel(0, 0);
    auto const drawn = [&](int from, int to) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < to; ++x)
                if (image.pixel(x, y) != background)
                    return true;
        return false;
    };
    EXPECT_FALSE(drawn(
        0, sizes::title_margin + static_cast<int>(metrics.horizontalAdvance(QString(36, u' ')))))
        << "the leading spaces are kept";
    EXPECT_TRUE(drawn(634, sizes::title_bar_width - sizes::title_margin))
        << "ESC to Quit is missing";
    EXPECT_FALSE(drawn(sizes::title_bar_width - sizes::title_margin, sizes::title_bar_width));
}

// In the desktop's colours: the highlight while the window is active, the window's own colour
// while another is. Read from what the screen shows: a grab of the bar would paint it afresh in
// the colours of the moment, whether or not the change of activation had reached it.
TEST_F(OwnTitleBarTest, ColoursFollowActivation)
{
    QPalette const palette = bar->palette();
    QRgb const inactive = palette.color(QPalette::Inactive, QPalette::Window).rgb();
    QRgb const active = palette.color(QPalette::Active, QPalette::Highlight).rgb();
    ASSERT_NE(inactive, active);
    auto const shows = [&](QRgb colour) {
        return QTest::qWaitFor([&] {
            QImage const screen = window->screen()->grabWindow(window->winId()).toImage();
            return screen.pixel(bar->geometry().topLeft()) == colour;
        });
    };
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(shows(active)) << "once active";
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(shows(inactive)) << "once another window is active";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(shows(active)) << "once active again";
}

} // namespace
