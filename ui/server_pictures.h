// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
struct xcb_connection_t;

// Frames kept in the X server, one server-side pixmap each, so that showing one is a single copy
// inside the server: nothing is converted or sent per frame, and the client holds no 32-bit copy
// of any picture. Only for a top-level window on an X11 display whose pixels are 32-bit
// little-endian TrueColor at one device pixel per pixel; everywhere else (Wayland, offscreen, a
// scaled screen) there is none, and the window paints through Qt instead.
class ServerPictures {
public:
    using Pixmap = std::uint32_t;

    static std::unique_ptr<ServerPictures> ForWindow(QWidget& window);
    ~ServerPictures();
    ServerPictures(ServerPictures const&) = delete;
    ServerPictures& operator=(ServerPictures const&) = delete;

    // Sends a copy of `picture` to the server, to be shown later. A picture the server cannot take
    // ends the program with a message, at the latest when it is shown: a window without its frames
    // would only hide the fault.
    Pixmap Upload(QImage const& picture);

    // Sends the copy of the pixmap to `at` in the window, without waiting for the server to do it:
    // the frame delay that follows gives the server its time, so a slow or sleepy server does not
    // lengthen the frame period.
    void Show(Pixmap pixmap, QPoint at, QSize size);
    // Waits until the server has done the last copy and the last upload sent: the frame is on
    // screen.
    void WaitUntilShown();

private:
    ServerPictures(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth);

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

    xcb_connection_t* m_connection;
    std::uint32_t m_window;
    std::uint8_t m_depth;
    std::uint32_t m_gc = 0;
    std::vector<Pixmap> m_pixmaps;
    // The sequence numbers of the upload's requests, checked for errors when it is finished.
    std::vector<unsigned> m_uploading;
    Staging m_staging;
    bool m_staging_refused = false;
    // The sequence number of the request whose reply marks the last copy done.
    std::optional<unsigned> m_in_flight;
};
