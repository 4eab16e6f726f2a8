// SPDX-License-Identifier: MIT
#pragma once

#include "display/frame_display.h"

#include <QSize>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class WaylandClient;
struct wl_buffer;
struct wl_callback;
struct wl_shm_pool;
struct wl_subsurface;
struct wl_surface;

// Frames shown on a surface of our own that sits on the window's surface over the picture area
// (a subsurface, as video players use), from a few buffers in memory shared with the Wayland
// compositor. Each buffer remembers the frame it holds: showing another writes only the pixels
// in which the two differ (the engine's fixed parts never change) and tells the compositor only
// that part, so the memory stays that of three frames at any scale, and a pass sends a few
// requests and a small write.
//
// The compositor says when it has drawn a frame; until then further frames are not sent, only
// the newest is remembered and goes once it is ready. So the requests never pile up on a
// compositor that falls behind, and a pass never waits for a window the compositor does not draw
// (minimised, or on no output), which would never get its answer. An answer that does not come
// within a while (a compositor that dropped it while it remade the window's place on screen) is
// given up, and the newest frame goes all the same. A buffer is written only once the compositor
// has let go of it.
//
// At a device scale of 2 each picture's pixels are 2 × 2 blocks of the buffer's. When the window's
// scale changes (the output's scale changed, or the window went to another output), the buffers
// are made again at the new scale.
class SubsurfaceDisplay final : public FrameDisplay {
public:
    // Nothing where the window is not on Wayland, or the compositor lacks what this needs:
    // subsurfaces, and memory shared with it.
    static std::unique_ptr<SubsurfaceDisplay> For(
        QWidget& area, QPoint at, std::shared_ptr<WaylandClient> client);
    ~SubsurfaceDisplay() override;
    SubsurfaceDisplay(SubsurfaceDisplay const&) = delete;
    SubsurfaceDisplay& operator=(SubsurfaceDisplay const&) = delete;

    // False, once said on stderr, where memory cannot be shared with the compositor.
    bool Take(int index, QImage const& picture) override;
    void Show(int index) override;
    // Sends the newest frame wanted if the compositor has drawn the one before it, following the
    // window's place and scale. Never waits.
    void WaitUntilShown() override;
    // Under our surface: the picture itself, seen only until the compositor shows our surface.
    void Paint(QPainter& painter, int index) override;
    bool Lost() const override { return m_lost; }
    void Follow() override;

private:
    using Clock = std::chrono::steady_clock;

    SubsurfaceDisplay(std::shared_ptr<WaylandClient> client, QWidget& area, QPoint at);
    bool Attach(wl_surface* parent);
    int WindowScale() const;
    QPoint PlaceInWindow() const;

    // One of the few buffers the frames are shown from, and which frame it holds now.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::size_t offset = 0;
        std::optional<int> holds;
        bool busy = false;
    };
    static constexpr int buffer_count = 3;
    QImage const* PictureOf(int index) const;
    // The buffers at the present scale, for pictures the size of `picture`.
    bool MakeBuffers(QImage const& picture);
    // Makes room for `size` bytes of shared memory, or says why it cannot.
    bool Allocate(std::size_t size);
    void ReleaseMemory();
    bool Rescale(int scale);
    void CommitWanted();
    Buffer* FreeBuffer(int index);
    void Commit(int index, Buffer& buffer);
    static void Drawn(void* data, wl_callback* callback, std::uint32_t time);
    static void Released(void* data, wl_buffer* buffer);

    std::shared_ptr<WaylandClient> m_client;
    QWidget& m_area;
    QPoint m_at;
    int m_scale = 1;
    QPoint m_placed;
    wl_surface* m_surface = nullptr;
    wl_subsurface* m_subsurface = nullptr;

    // One file of shared memory holds the buffers, one after the other.
    int m_memory = -1;
    std::size_t m_used = 0;
    unsigned char* m_pixels = nullptr;
    wl_shm_pool* m_pool = nullptr;
    std::array<Buffer, buffer_count> m_buffers;
    QSize m_buffer_size;
    // The pictures taken, by index: the buffers are written from them.
    std::vector<QImage const*> m_pictures;

    // The compositor's answer to the last commit, until it comes, and when it was asked for.
    wl_callback* m_drawing = nullptr;
    Clock::time_point m_drawing_since;
    Clock::time_point m_followed;
    std::optional<int> m_wanted;
    std::optional<int> m_committed;
    // The memory for a new scale could not be had: the window paints the frames instead.
    bool m_lost = false;
};
