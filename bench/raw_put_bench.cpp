// SPDX-License-Identifier: MIT
// The X server's own limit for the frame loop's work: a bare Xlib window of the program's size,
// the 18 frames uploaded once into shared-memory images, and then per pass one XShmPutImage of
// the next frame and an XSync, which waits until the server has drawn it.
//
//     raw_put_bench [PASSES]
//
// Prints one line: "raw", passes, median and 5th/95th percentile µs per pass.

#include "base/sizes.h"
#include "frames/frame_pictures.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

// Runs in one fixed order: map a window and wait until it is exposed, upload the frames, time the
// passes, then release everything. The segments and images share the slot as index. Each XImage
// keeps a pointer to its XShmSegmentInfo, so both vectors get their full size at the start and
// never grow.
int main(int argc, char* argv[])
{
    int const passes = argc > 1 ? std::atoi(argv[1]) : 2000;
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "raw_put_bench: no display with MIT-SHM\n");
        return 1;
    }
    int const screen = DefaultScreen(display);
    Window const window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
        sizes::window_width, sizes::window_height, 0, 0, WhitePixel(display, screen));
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    // Drawing into a window that is not yet viewable is lost, so nothing is put before the first
    // Expose.
    do
        XNextEvent(display, &event);
    while (event.type != Expose);
    GC const gc = XCreateGC(display, window, 0, nullptr);

    std::vector<XShmSegmentInfo> segments(18);
    std::vector<XImage*> images(18);
    for (int slot = 0; slot < 18; ++slot) {
        QImage const frame = FramePicture(slot + 1).convertToFormat(QImage::Format_RGB32);
        XShmSegmentInfo& segment = segments[static_cast<std::size_t>(slot)];
        XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
            static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr, &segment,
            sizes::picture_width, sizes::picture_height);
        // The size follows the stride Xlib chose, padding included: at four bytes a pixel, 949
        // pixels make 3796 bytes a row and 1138800 for 300 rows.
        segment.shmid = shmget(IPC_PRIVATE,
            static_cast<std::size_t>(image->bytes_per_line) * sizes::picture_height,
            IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        for (int y = 0; y < sizes::picture_height; ++y)
            std::memcpy(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                frame.constScanLine(y), std::size_t { sizes::picture_width } * 4);
        images[static_cast<std::size_t>(slot)] = image;
    }
    // The server must have attached every segment before it is marked for removal. The kernel then
    // frees each one after its last detach, even if the program dies early.
    XSync(display, False);
    for (auto& segment : segments)
        shmctl(segment.shmid, IPC_RMID, nullptr);

    std::vector<double> periods;
    periods.reserve(static_cast<std::size_t>(passes));
    // The first 50 passes warm up and are not recorded: 2000 passes asked for make 2050 puts and
    // 2000 samples.
    for (int pass = 0; pass < passes + 50; ++pass) {
        auto const start = std::chrono::steady_clock::now();
        XShmPutImage(display, window, gc, images[static_cast<std::size_t>(pass % 18)], 0, 0, 1, 1,
            sizes::picture_width, sizes::picture_height, False);
        XSync(display, False);
        if (pass >= 50)
            periods.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
    }
    std::sort(periods.begin(), periods.end());
    // Takes the sample at the rank rounded down: of 2000, q = 0.95 gives 1899.05, so index 1899.
    auto const at = [&](double q) {
        return periods[static_cast<std::size_t>(q * static_cast<double>(periods.size() - 1))];
    };
    // The dash and the last 0 stand where frame_loop_bench prints k and its wrong frames.
    std::printf("raw - %zu %.2f %.2f %.2f 0\n", periods.size(), at(0.5), at(0.05), at(0.95));
    for (auto& segment : segments) {
        XShmDetach(display, &segment);
        shmdt(segment.shmaddr);
    }
    XCloseDisplay(display);
}
