// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <memory>

class QWindow;
class WaylandClient;
struct zxdg_toplevel_decoration_v1;

// What a window with a title bar of its own and one size tells a Wayland compositor, in its
// own words, once it is shown and before its first frame:
// - its one size, as its smallest and largest: a compositor then keeps it floating at that size
//   and offers no maximise. Qt is told no size limits of the window at all, since it would hold
//   the window to them also when the compositor has made it maximised or full screen, where it
//   must take the size the compositor gives or be disconnected;
// - that it draws its own title bar, where the compositor would otherwise add one.
class DecoratedToplevel {
public:
    // Nothing where the window is not a Wayland toplevel.
    static std::unique_ptr<DecoratedToplevel> For(QWindow& window, QSize one_size);
    ~DecoratedToplevel();
    DecoratedToplevel(DecoratedToplevel const&) = delete;
    DecoratedToplevel& operator=(DecoratedToplevel const&) = delete;

private:
    explicit DecoratedToplevel(std::unique_ptr<WaylandClient> client);

    std::unique_ptr<WaylandClient> m_client;
    zxdg_toplevel_decoration_v1* m_decoration = nullptr;
};
