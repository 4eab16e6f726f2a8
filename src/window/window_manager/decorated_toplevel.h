// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

class QWindow;
class WaylandClient;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;

// What a window with a title bar of its own and one size tells a Wayland compositor, in its
// own words, once it is shown and before its first frame:
// - its one size, as its smallest and largest: a compositor then keeps it floating at that size
//   and offers no maximise. Qt is told no size limits of the window at all, since it would hold
//   the window to them also when the compositor has made it maximised or full screen, where it
//   must take the size the compositor gives or be disconnected;
// - that it draws its own title bar, where the compositor would otherwise add one.
// A compositor may insist on drawing the bar itself (a window rule, a tiling layout): its answer
// arrives with the window's next dispatch of our queue and is passed on, so that the window can
// hide its own and never show two.
class DecoratedToplevel {
public:
    // Who the compositor says draws the title bar.
    enum class BarBy { window, compositor };
    using BarChanged = std::function<void(BarBy)>;

    // Nothing where the window is not a Wayland toplevel.
    static std::unique_ptr<DecoratedToplevel> For(QWindow& window,
        std::shared_ptr<WaylandClient> client, QSize one_size, BarChanged bar_changed);
    ~DecoratedToplevel();
    DecoratedToplevel(DecoratedToplevel const&) = delete;
    DecoratedToplevel& operator=(DecoratedToplevel const&) = delete;

    // The window's one size changed (its own bar came or went).
    void SetOneSize(QSize one_size);
    // Asks the compositor to move the window with the pointer, for the press just made. False
    // where no press of the pointer has come.
    bool StartMove();
    // Asks the compositor for its menu of the window at `at` (in the window's coordinates), for
    // the press just made.
    void ShowWindowMenu(QPoint at);

private:
    DecoratedToplevel(QWindow& window, std::shared_ptr<WaylandClient> client,
        xdg_toplevel* toplevel, BarChanged bar_changed);
    static void Configured(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode);

    QWindow& m_window;
    std::shared_ptr<WaylandClient> m_client;
    xdg_toplevel* m_toplevel;
    BarChanged m_bar_changed;
    zxdg_toplevel_decoration_v1* m_decoration = nullptr;
    BarBy m_bar_by = BarBy::window;
};
