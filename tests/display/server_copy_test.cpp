// SPDX-License-Identifier: MIT
#include "display/x11/server_display.h"
#include "frames/frame_pictures.h"
#include "tests/session/x_session.h"
#include "window/image_holder.h"
#include "window/main_window.h"
#include "window/picture_area.h"

#include <QApplication>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Points this process's Qt at the private X session and nothing else. The session has no message
// bus; without an address, libdbus would try to start one for the display (and leaks a buffer
// when it cannot).
void UseThisSessionOnly(xtest::XSession const& session)
{
    for (auto const& [name, value] : session.Environment())
        setenv(name.c_str(), value.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zaveth-test-bus", 1);
}

// The window in this process, on a private X server: the frames kept in the server must reach
// the screen exactly, and be there when the showing has finished.
class XServerSuite : public testing::Test {
protected:
    static void Start(std::vector<std::string> const& server_options)
    {
        session = std::make_unique<xtest::XSession>(
            xtest::WindowManager::openbox, xtest::XSession::screen_size, server_options);
        UseThisSessionOnly(*session);
        application = std::make_unique<QApplication>(argc, argv.data());
    }

    static void TearDownTestSuite()
    {
        application.reset();
        session.reset();
    }

    static void ExpectEveryFrameShownExactly();

    static inline int argc = 1;
    static inline std::array<char*, 2> argv { const_cast<char*>("server_copy_test"), nullptr };
    static inline std::unique_ptr<xtest::XSession> session;
    static inline std::unique_ptr<QApplication> application;
};

class OnXServer : public XServerSuite {
protected:
    static void SetUpTestSuite() { Start({}); }
};

// A server that cannot share memory with us (one on another machine, say) takes the pictures
// through the connection instead.
class OnXServerWithoutSharedMemory : public XServerSuite {
protected:
    static void SetUpTestSuite() { Start({ "-extension", "MIT-SHM" }); }
};

class NoDelay final : public anim::StepCounter {
public:
    void Count(std::uint64_t) override { }
};

void XServerSuite::ExpectEveryFrameShownExactly()
{
    NoDelay counter;
    MainWindow window(FramePicture, counter);
    window.ShowCentred();
    window.WaitForFirstActivation();
    PictureArea& area = window.pictureArea();
    for (int j = 1; j <= 18; ++j) {
        auto* holder = area.findChild<ImageHolder*>(QStringLiteral("Image%1").arg(j));
        ASSERT_TRUE(holder);
        area.Take(holder->picture());
        ASSERT_TRUE(dynamic_cast<ServerDisplay const*>(area.display()));
        area.ShowPicture(holder->picture());
        area.FinishShowing();
        QRect const inside(QPoint(1, 1), ImageHolder::picture_size);
        QImage const expected = FramePicture(j).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(session->Grab(window.winId(), inside), expected) << "Image" << j;
        // Nothing Qt does in its pumps afterwards may put another picture there.
        for (int pump = 0; pump < 20; ++pump)
            QCoreApplication::processEvents();
        EXPECT_EQ(session->Grab(window.winId(), inside), expected) << "Image" << j << ", pumped";
    }
}

TEST_F(OnXServer, EveryFrameIsOnScreenWhenShowingFinishesAndStaysThere)
{
    ExpectEveryFrameShownExactly();
}

// Showing finishes with the server's answer, not sooner: while another client holds the server,
// which then does none of the program's requests, finishing does not return. (The read-back above
// alone could pass with no wait at all: the server mostly does the copy before the read-back
// arrives.) The holder lets go once finishing has returned, or after two seconds.
TEST_F(OnXServer, ShowingFinishesOnlyWithTheServersAnswer)
{
    NoDelay counter;
    MainWindow window(FramePicture, counter);
    window.ShowCentred();
    window.WaitForFirstActivation();
    PictureArea& area = window.pictureArea();
    auto* holder = area.findChild<ImageHolder*>(QStringLiteral("Image2"));
    ASSERT_TRUE(holder);
    area.Take(holder->picture());
    area.FinishShowing();
    ASSERT_TRUE(dynamic_cast<ServerDisplay const*>(area.display()));

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool finished_while_held = false;
    session->HoldServer();
    std::thread releaser([&] {
        std::unique_lock lock(mutex);
        finished_while_held
            = changed.wait_for(lock, std::chrono::seconds(2), [&] { return finished; });
        session->ReleaseServer();
    });
    area.ShowPicture(holder->picture());
    area.FinishShowing();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    changed.notify_one();
    releaser.join();
    EXPECT_FALSE(finished_while_held) << "showing finished while the server did nothing";
    QRect const inside(QPoint(1, 1), ImageHolder::picture_size);
    EXPECT_EQ(session->Grab(window.winId(), inside),
        FramePicture(2).convertToFormat(QImage::Format_RGB32));
}

TEST_F(OnXServerWithoutSharedMemory, EveryFrameIsOnScreenWhenShowingFinishesAndStaysThere)
{
    ExpectEveryFrameShownExactly();
}

// The program's start, then a picture of no size sent to the server, which refuses it.
[[noreturn]] void UploadAPictureOfNoSize()
{
    int argc = 1;
    std::array<char*, 2> argv { const_cast<char*>("server_copy_test"), nullptr };
    QApplication application(argc, argv.data());
    NoDelay counter;
    MainWindow window(FramePicture, counter);
    window.ShowCentred();
    auto display = ServerDisplay::For(window.pictureArea(), QPoint(1, 1));
    if (!display)
        std::_Exit(2);
    // The first picture is painted; the server takes it along with the second.
    QImage const nothing;
    display->Take(0, nothing);
    display->Take(1, nothing);
    display->WaitUntilShown();
    std::_Exit(0);
}

// A picture the server refuses ends the program with a message, not with a window that silently
// lacks a frame. The program runs in a child of this process, which starts no Qt of its own.
TEST(ServerRefusal, APictureTheServerRefusesEndsTheProgramWithAMessage)
{
    xtest::XSession session;
    UseThisSessionOnly(session);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(UploadAPictureOfNoSize(), testing::ExitedWithCode(1),
        "the X server could not take a frame");
}

} // namespace
