// SPDX-License-Identifier: MIT
// The window's own title bar in the desktop's colours on real compositors: GNOME's light or dark
// header bar as the settings portal says, KDE's title colours from kdeglobals, each followed while
// the program runs.
#include "tests/session/real_window.h"
#include "tests/session/tested_engine.h"
#include "tests/wayland/nested_compositor.h"

#include <QColor>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using xtest::Compositor;
using xtest::NestedCompositor;
using xtest::Process;

// The compositors this build tries the program in.
bool Tried(Compositor compositor)
{
    std::initializer_list<Compositor> const tried = ZAVETH_COMPOSITORS;
    return std::find(tried.begin(), tried.end(), compositor) != tried.end();
}

std::string Hex(QRgb colour)
{
    return QColor(colour).name().toStdString();
}

// The program as the native Wayland client of a nested compositor, with the desktop's
// environment on top of the compositor's.
class BarOnCompositor {
public:
    BarOnCompositor(NestedCompositor& compositor, std::map<std::string, std::string> const& desktop)
        : m_compositor(compositor)
    {
        // Off the window, where the pointer sets no speed and covers no bar.
        compositor.PointerTo({ compositor.output().width() - 5, 5 });
        auto environment = compositor.ClientEnvironment();
        environment.insert(desktop.begin(), desktop.end());
        std::vector<std::string> unset { "DISPLAY" };
        if (!desktop.contains("XDG_CURRENT_DESKTOP"))
            unset.emplace_back("XDG_CURRENT_DESKTOP");
        program.emplace(compositor.ClientCommand(xtest::Engine()), environment, unset);
    }

    // The colour of the bar's left margin, right above the picture area, where no text is drawn;
    // nothing while the area is not on the output.
    std::optional<QRgb> BarColour()
    {
        auto const area = m_compositor.FindPictureArea();
        if (!area)
            return std::nullopt;
        return m_compositor.Screen().pixel(*area + QPoint(3, -3)) | 0xff000000u;
    }

    // Waits until the bar on the output wears `wanted`; says what it wore instead when it does
    // not.
    testing::AssertionResult WaitForBar(QRgb wanted)
    {
        std::optional<QRgb> seen;
        bool const worn = NestedCompositor::WaitFor(
            [&] { return (seen = BarColour()) == (wanted | 0xff000000u) || !program->Running(); },
            std::chrono::seconds(30));
        if (worn && program->Running())
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "the bar wears " << (seen ? Hex(*seen) : "nothing (no window)") << ", not "
            << Hex(wanted) << (program->Running() ? "" : ": the program ended") << "\n"
            << program->Stderr();
    }

    // The window as shown, bar and picture, with `margin` of the output round it.
    QImage Shot(int margin)
    {
        auto const area = m_compositor.FindPictureArea();
        if (!area)
            return {};
        QImage const screen = m_compositor.Screen();
        QPoint const at = *area + QPoint(3, -3);
        QRgb const bar = screen.pixel(at);
        int top = at.y();
        while (top > 0 && screen.pixel(at.x(), top - 1) == bar)
            --top;
        QRect const window(
            area->x(), top, sizes::window_width, area->y() - top + sizes::window_height);
        return screen.copy(window.adjusted(-margin, -margin, margin, margin));
    }

    std::optional<Process> program;

private:
    NestedCompositor& m_compositor;
};

// The stand-in for the desktop's settings portal on the compositor's session bus, saying
// `scheme` until told otherwise.
class SettingsPortal {
public:
    SettingsPortal(NestedCompositor& compositor, unsigned scheme)
        : m_bus(compositor.SessionBus())
        , m_portal({ ZAVETH_FAKE_SETTINGS_PORTAL, std::to_string(scheme) }, m_bus)
    {
        if (!NestedCompositor::WaitFor(
                [&] {
                    return m_portal.Stdout().find("ready") != std::string::npos
                        || !m_portal.Running();
                },
                std::chrono::seconds(20))
            || !m_portal.Running())
            throw std::runtime_error("the settings portal did not start: " + m_portal.Stderr());
    }

    // What the portal says when the user picks another scheme: SettingChanged.
    void Change(unsigned scheme)
    {
        xtest::Finished const done = xtest::Run(
            { "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop",
                "/org/zavethengine/PortalControl", "org.zavethengine.PortalControl.SetColorScheme",
                "uint32:" + std::to_string(scheme) },
            m_bus);
        if (done.status != 0)
            throw std::runtime_error("the portal's scheme did not change: " + done.err);
    }

private:
    std::map<std::string, std::string> m_bus;
    Process m_portal;
};

// Adwaita's header bar of an active window.
constexpr QRgb adwaita_light = 0xffebebeb;
constexpr QRgb adwaita_dark = 0xff303030;

// The portal's color-scheme: 0 no preference and 2 light give the light bar, 1 the dark one.
// The first is read when the window opens, every later one comes as the portal's announcement
// while it runs.
TEST(TitleBarColoursOnMutter, FollowTheSettingsPortalsColourScheme)
{
    if (!Tried(Compositor::mutter))
        GTEST_SKIP() << "this build does not try mutter";
    if (auto const why = xtest::WhyNotTried(Compositor::mutter))
        GTEST_SKIP() << *why;
    NestedCompositor mutter(Compositor::mutter);
    SettingsPortal portal(mutter, 1);
    auto desktop = mutter.SessionBus();
    desktop["XDG_CURRENT_DESKTOP"] = "GNOME";
    BarOnCompositor window(mutter, desktop);
    ASSERT_TRUE(window.WaitForBar(adwaita_dark)) << "as the portal says when the window opens";
    struct Change {
        unsigned scheme;
        QRgb bar;
    };
    for (Change const change :
        { Change { 2, adwaita_light }, Change { 1, adwaita_dark }, Change { 0, adwaita_light } }) {
        portal.Change(change.scheme);
        ASSERT_TRUE(window.WaitForBar(change.bar)) << "after color-scheme " << change.scheme;
    }
}

// kdeglobals with `active` as the [WM] title background of an active window, and the rest of a
// scheme's title colours.
std::string Kdeglobals(std::string const& active, std::string const& text = "252,252,252",
    std::string const& inactive = "42,46,50", std::string const& inactive_text = "161,169,177")
{
    return "[General]\nColorScheme=Zaveth\n\n[WM]\nactiveBackground=" + active
        + "\nactiveForeground=" + text + "\ninactiveBackground=" + inactive
        + "\ninactiveForeground=" + inactive_text + "\n";
}

// The user's scheme in the session's kdeglobals, read when the window opens and again whenever
// the file changes: written over in place, or replaced by a new file, as KDE's settings write it.
TEST(TitleBarColoursOnKWin, FollowTheSchemeInKdeglobals)
{
    if (!Tried(Compositor::kwin))
        GTEST_SKIP() << "this build does not try KWin";
    NestedCompositor kwin(Compositor::kwin);
    std::filesystem::create_directories(kwin.ConfigHome());
    std::filesystem::path const kdeglobals = kwin.ConfigHome() / "kdeglobals";
    std::ofstream(kdeglobals) << Kdeglobals("170,40,120");
    BarOnCompositor window(kwin,
        { { "XDG_CURRENT_DESKTOP", "KDE" }, { "XDG_CONFIG_HOME", kwin.ConfigHome().string() } });
    ASSERT_TRUE(window.WaitForBar(qRgb(170, 40, 120))) << "as kdeglobals says when it opens";

    std::ofstream(kdeglobals, std::ios::trunc) << Kdeglobals("20,130,60");
    ASSERT_TRUE(window.WaitForBar(qRgb(20, 130, 60))) << "after kdeglobals was written over";

    std::filesystem::path const replacement = kwin.ConfigHome() / "kdeglobals.new";
    std::ofstream(replacement) << Kdeglobals("200,150,10");
    std::filesystem::rename(replacement, kdeglobals);
    ASSERT_TRUE(window.WaitForBar(qRgb(200, 150, 10))) << "after kdeglobals was replaced";
}

// The pictures of the bar in docs/title-bar, taken again from the real program on each
// compositor when ZAVETH_TITLE_BAR_SHOTS names the folder to write them to
// (scripts/title_bar_shots).
struct Shot {
    std::string name;
    Compositor compositor;
    // mutter: the portal's color-scheme; KWin: kdeglobals' [WM] colours, as "r,g,b" × 4.
    unsigned scheme = 0;
    std::vector<std::string> kde_wm;
    QRgb bar = 0;
    bool full_screen = false;
};

class TitleBarShots : public testing::TestWithParam<Shot> { };

TEST_P(TitleBarShots, OfTheRealWindow)
{
    char const* folder = std::getenv("ZAVETH_TITLE_BAR_SHOTS");
    ASSERT_NE(folder, nullptr);
    Shot const& shot = GetParam();
    NestedCompositor compositor(shot.compositor);
    std::map<std::string, std::string> desktop;
    std::optional<SettingsPortal> portal;
    if (shot.compositor == Compositor::mutter) {
        portal.emplace(compositor, shot.scheme);
        desktop = compositor.SessionBus();
        desktop["XDG_CURRENT_DESKTOP"] = "GNOME";
    } else if (shot.compositor == Compositor::kwin) {
        std::filesystem::create_directories(compositor.ConfigHome());
        std::ofstream(compositor.ConfigHome() / "kdeglobals")
            << Kdeglobals(shot.kde_wm[0], shot.kde_wm[1], shot.kde_wm[2], shot.kde_wm[3]);
        desktop = { { "XDG_CURRENT_DESKTOP", "KDE" },
            { "XDG_CONFIG_HOME", compositor.ConfigHome().string() } };
    }
    BarOnCompositor window(compositor, desktop);
    auto const area = compositor.WaitForPictureArea(*window.program);
    ASSERT_TRUE(area) << "no window\n" << window.program->Stderr();
    // The loop runs once the window is active, and its bar wears the active colours.
    ASSERT_GE(xtest::WaitForSlotOn([&] { return compositor.ShownSlot(*area); },
                  [](int slot) { return slot != 0; }, std::chrono::seconds(20)),
        0)
        << window.program->Stderr();
    if (shot.bar != 0) {
        ASSERT_TRUE(window.WaitForBar(shot.bar));
    }
    QImage picture;
    if (shot.full_screen) {
        compositor.ToggleFullScreen();
        // Full screen: black where the bar was, and the picture centred on the output.
        ASSERT_TRUE(NestedCompositor::WaitFor(
            [&] {
                auto const now = compositor.FindPictureArea();
                QImage const screen = compositor.Screen();
                return now && *now != *area && (screen.pixel(*now + QPoint(3, -3)) & 0xffffff) == 0;
            },
            std::chrono::seconds(20)))
            << "not full screen";
        picture = compositor.Screen();
    } else {
        picture = window.Shot(16);
    }
    ASSERT_FALSE(picture.isNull());
    std::filesystem::path const file = std::filesystem::path(folder) / (shot.name + ".png");
    ASSERT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(file)))
        << file;
}

// The shots are taken (by scripts/title_bar_shots) only where ZAVETH_TITLE_BAR_SHOTS names the
// folder for them; elsewhere they are not among the tests at all.
std::vector<Shot> WantedShots()
{
    if (!std::getenv("ZAVETH_TITLE_BAR_SHOTS"))
        return {};
    return { Shot { "weston", Compositor::weston, 0, {}, 0, false },
        Shot { "mutter-light", Compositor::mutter, 0, {}, adwaita_light, false },
        Shot { "mutter-dark", Compositor::mutter, 1, {}, adwaita_dark, false },
        Shot { "sway", Compositor::sway, 0, {}, 0, false },
        Shot { "kwin-breeze-light", Compositor::kwin, 0,
            { "227,229,231", "35,38,41", "239,240,241", "112,125,138" }, qRgb(227, 229, 231),
            false },
        Shot { "kwin-breeze-dark", Compositor::kwin, 0,
            { "49,54,59", "252,252,252", "42,46,50", "161,169,177" }, qRgb(49, 54, 59), false },
        Shot { "weston-full-screen", Compositor::weston, 0, {}, 0, true } };
}

INSTANTIATE_TEST_SUITE_P(Wayland, TitleBarShots, testing::ValuesIn(WantedShots()),
    [](testing::TestParamInfo<Shot> const& shot) {
        std::string name = shot.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TitleBarShots);

} // namespace
