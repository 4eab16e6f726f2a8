// SPDX-License-Identifier: MIT
#pragma once

#include "display/frame_display.h"

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

// Frames kept in the X server, one server-side pixmap each, so that showing one is a single copy
// inside the server: nothing is converted or sent per frame, and the client holds no 32-bit copy
// of any picture. Only for a top-level window on an X11 display whose pixels are 32-bit
// little-endian TrueColor at one device pixel per pixel.
//
// Qt paints, from the 256-colour picture itself, what the server cannot show: the first picture,
// which is on screen before the server could have taken it, and every picture while the window is
// on a scaled screen. Qt also paints the current picture wherever the window system asks for part
// of the window again, since its backing store still holds whatever it painted last.
class ServerDisplay final : public QObject, public FrameDisplay {
public:
    // Nothing where the window's pixels do not allow the server's copy.
    static std::unique_ptr<ServerDisplay> For(QWidget& area, QPoint at);
    ~ServerDisplay() override;
    ServerDisplay(ServerDisplay const&) = delete;
    ServerDisplay& operator=(ServerDisplay const&) = delete;

    // A picture the server cannot take ends the program with a message, at the latest when the
    // next one is shown: a window without its frames would only hide the fault.
    bool Take(int index, QImage const& picture) override;
    // Sends the copy without waiting for the server to do it: the frame delay that follows gives
    // the server its time, so a slow or sleepy server does not lengthen the frame period.
    void Show(int index) override;
    void WaitUntilShown() override;
    void Paint(QPainter& painter, int index) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Pixmap = std::uint32_t;

    ServerDisplay(QWidget& area, QPoint at, xcb_connection_t* connection, std::uint32_t window,
        std::uint8_t depth);

    struct Frame {
        QImage const* picture = nullptr;
        Pixmap on_server = 0;
    };
    Frame& At(int index);
    void Upload(int index);
    Pixmap UploadPixels(QImage const& picture);

    // Memory shared with the server, through which the pictures reach it when it offers MIT-SHM:
    // it copies them from there in one step, instead of reading megabytes from the socket.
    // Nothing where the server cannot share memory with us.
    void* StagingMemory(std::size_t size);
    void* AttachStaging(std::size_t size);
    void ReleaseStaging();
    // Waits until the server has taken the picture sent last.
    void FinishUpload();

    struct Staging {
        std::uint32_t segment = 0;
        void* memory = nullptr;
        std::size_t size = 0;
    };

    QWidget& m_area;
    QPoint m_at;
    std::vector<Frame> m_frames;
    // The first picture, painted by Qt until the next one is taken.
    std::optional<int> m_painted_first;

    xcb_connection_t* m_connection;
    std::uint32_t m_window;
    std::uint8_t m_depth;
    std::uint32_t m_gc = 0;
    // The sequence numbers of the upload's requests, checked for errors when it is finished.
    std::vector<unsigned> m_uploading;
    Staging m_staging;
    bool m_staging_refused = false;
    // The sequence number of the request whose reply marks the last copy done.
    std::optional<unsigned> m_in_flight;
};
