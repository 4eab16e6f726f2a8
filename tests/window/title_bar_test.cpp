// SPDX-License-Identifier: MIT
#include "base/sizes.h"
#include "frames/frame_pictures.h"
#include "window/main_window.h"
#include "window/picture_area.h"
#include "window/title_bar.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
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

    // Made to fill an output, the bar spans it; the picture sits centred below it, on black.
    window->show();
    window->resize(1500, 800);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1500, height));
    EXPECT_EQ(window->pictureArea().geometry(),
        QRect(QPoint((1500 - sizes::window_width) / 2,
                  height + (800 - height - sizes::window_height) / 2),
            QSize(sizes::window_width, 768)));
    EXPECT_EQ(window->grab(QRect(0, height, 1, 1)).toImage().pixel(0, 0), qRgb(0, 0, 0));

    // Full screen, there is no bar, and the picture sits centred on what the screen gives.
    window->windowHandle()->setWindowStates(Qt::WindowFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isHidden(); }));
    QSize const screen = window->size();
    EXPECT_EQ(window->pictureArea().pos(),
        QPoint(std::max(0, (screen.width() - sizes::window_width) / 2),
            std::max(0, (screen.height() - sizes::window_height) / 2)));

    // Back at its one size, it is as before.
    window->windowHandle()->setWindowStates(Qt::WindowNoState);
    window->resize(window->OneSize());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isHidden(); }));
    EXPECT_EQ(window->pictureArea().geometry(), QRect(0, height, sizes::window_width, 768));
}

TEST(TitleBarOfThePlatform, OnlyWaylandGetsTheWindowsOwn)
{
    // Every one of Qt's Wayland plugins, and nothing else.
    for (auto [platform, by] : {
             std::pair { u"wayland", MainWindow::TitleBarBy::window },
             std::pair { u"wayland-egl", MainWindow::TitleBarBy::window },
             std::pair { u"wayland-xcomposite-glx", MainWindow::TitleBarBy::window },
             std::pair { u"xcb", MainWindow::TitleBarBy::window_system },
             std::pair { u"offscreen", MainWindow::TitleBarBy::window_system },
             std::pair { u"eglfs", MainWindow::TitleBarBy::window_system },
         })
        EXPECT_EQ(WindowSystem::TitleBarFor(QStringView(platform)), by)
            << QStringView(platform).toString().toStdString();
    // The tests run on Qt's offscreen platform, whose windows an X11-like system frames.
    EXPECT_EQ(WindowSystem::TitleBarOfThePlatform(), MainWindow::TitleBarBy::window_system);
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

// In the desktop's colours, as the screen shows them: the active ones while the window is
// active, the inactive ones once another window is, the active ones again; a change of the
// desktop's colours repaints it.
TEST_F(OwnTitleBarTest, ColoursFollowActivation)
{
    bar->SetColours({ Qt::red, Qt::white, Qt::blue, Qt::gray });
    auto const shows = [&](QColor colour) {
        return QTest::qWaitFor([&] {
            QImage const screen = window->screen()->grabWindow(window->winId()).toImage();
            return screen.pixel(bar->geometry().topLeft()) == colour.rgb();
        });
    };
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(shows(Qt::red)) << "once active";
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(shows(Qt::blue)) << "once another window is active";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(shows(Qt::red)) << "once active again";
    bar->SetColours({ Qt::green, Qt::white, Qt::darkGreen, Qt::gray });
    EXPECT_TRUE(shows(Qt::green)) << "in the desktop's new colours";
}

// The desktops' own bars: Adwaita's light and dark, KDE's colour scheme as kdeglobals has it,
// with Breeze's where it says nothing or nonsense.
TEST(DesktopTitleBarColours, AsEachDesktopPaintsItsBars)
{
    EXPECT_EQ(AdwaitaTitleBar(SchemeOfPortal(1)).active_background, QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(AdwaitaTitleBar(SchemeOfPortal(2)).active_background, QColor(0xeb, 0xeb, 0xeb));
    EXPECT_EQ(AdwaitaTitleBar(SchemeOfPortal(0)), AdwaitaTitleBar(ColourScheme::light));

    TitleBarColours const breeze = KdeTitleBar(QString());
    EXPECT_EQ(breeze.active_background, QColor(227, 229, 231));
    QTemporaryDir folder;
    QString const kdeglobals = folder.filePath(QStringLiteral("kdeglobals"));
    struct Case {
        char const* text = nullptr;
        QColor active;
        QColor inactive_text;
    };
    for (Case const& row : {
             Case { "[WM]\nactiveBackground=49,54,59\ninactiveForeground=161,169,177\n",
                 QColor(49, 54, 59), QColor(161, 169, 177) },
             Case {
                 "[General]\nColorScheme=Mine\n", breeze.active_background, breeze.inactive_text },
             Case { "[WM]\nactiveBackground=300,0,0\ninactiveForeground=1,2\n",
                 breeze.active_background, breeze.inactive_text },
         }) {
        QFile file(kdeglobals);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.text);
        file.close();
        TitleBarColours const read = KdeTitleBar(kdeglobals);
        EXPECT_EQ(read.active_background, row.active) << row.text;
        EXPECT_EQ(read.inactive_text, row.inactive_text) << row.text;
    }
}

} // namespace
