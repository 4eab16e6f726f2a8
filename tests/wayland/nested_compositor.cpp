// SPDX-License-Identifier: MIT
#include "tests/wayland/nested_compositor.h"

#include "tests/session/real_window.h"

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace xtest {

namespace {

    // The user sway and its clients run as, when the tests run as root: sway refuses root. The
    // system's own account without privileges, which every Debian system has; the tests add no
    // user of their own to the machine. Everything it touches is in the private runtime folder.
    constexpr char const* compositor_user = "nobody";

    std::pair<unsigned, unsigned> UnprivilegedUser()
    {
        passwd const* user = getpwnam(compositor_user);
        if (!user || user->pw_uid == 0)
            throw std::runtime_error(
                "sway refuses to run as root, and there is no unprivileged account to run it as");
        return { user->pw_uid, user->pw_gid };
    }

    // The output's size on the X screen: at scale 2 room for the window's doubled size.
    QSize OutputOf(Compositor compositor, int scale)
    {
        if (scale > 2)
            return QSize(3000, 1100);
        if (scale > 1)
            return QSize(2000, 1000);
        return compositor == Compositor::weston ? QSize(1400, 900) : QSize(1500, 800);
    }

    bool OnPath(std::string const& program)
    {
        char const* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "");
        for (std::string folder; std::getline(folders, folder, ':');) {
            if (folder.empty())
                continue;
            std::filesystem::path const file = std::filesystem::path(folder) / program;
            if (access(file.c_str(), X_OK) == 0)
                return true;
        }
        return false;
    }

    // A compositor's state is looked at every 20 ms: a look may read the whole screen.
    template <typename Done>
    bool WaitUntil(Done done, std::chrono::seconds timeout)
    {
        return xtest::WaitFor(done, timeout, std::chrono::milliseconds(20));
    }

    // mutter's development kit: the window that shows a headless mutter's monitor, read through
    // a PipeWire screen cast, and passes the pointer and keys it gets on to mutter.
    constexpr char const* devkit_viewer = "/usr/libexec/mutter-devkit";
    constexpr char const* devkit_title = "Mutter Development Kit";

    // mutter up to 48 runs with its output as a window of the X server; from 49 on it has no
    // nested mode, and the tests run it headless and show its monitor through its development kit.
    bool MutterNests()
    {
        static bool const nests
            = Run({ "mutter", "--help" }, {}).out.find("--nested") != std::string::npos;
        return nests;
    }

} // namespace

std::string Name(Compositor compositor)
{
    switch (compositor) {
    case Compositor::weston:
        return "weston";
    case Compositor::mutter:
        return "mutter";
    case Compositor::sway:
        return "sway";
    case Compositor::kwin:
        return "kwin";
    case Compositor::labwc:
        return "labwc";
    }
    return "?";
}

std::optional<std::string> WhyNotTried(Compositor compositor)
{
    if (compositor == Compositor::labwc && !OnPath("labwc"))
        return "labwc is not installed here (Debian 12 has none)";
    if (compositor == Compositor::mutter && !MutterNests()) {
        for (char const* needed : { "pipewire", "wireplumber" })
            if (!OnPath(needed))
                return std::string("this mutter (49 on) has no nested mode, and its development "
                                   "kit's screen cast needs ")
                    + needed + ", which is not installed";
        if (access(devkit_viewer, X_OK) != 0)
            return std::string("this mutter (49 on) has no nested mode, and its development "
                               "kit's viewer (")
                + devkit_viewer + ", Debian's mutter-dev-bin) is not installed";
    }
    return std::nullopt;
}

NestedCompositor::NestedCompositor(Compositor compositor, int scale, int outputs)
    : x(WindowManager::none,
        QSize(OutputOf(compositor, scale).width() * outputs, OutputOf(compositor, scale).height())
            + QSize(100, 100))
    , m_compositor(compositor)
    , m_scale(scale)
    , m_outputs(outputs)
    , m_output(OutputOf(compositor, scale).width() * outputs, OutputOf(compositor, scale).height())
    , m_runtime(std::filesystem::temp_directory_path()
          / ("zaveth-" + Name(compositor) + "-" + std::to_string(getpid())))
    , m_socket("zaveth-" + Name(compositor))
{
    std::filesystem::remove_all(m_runtime);
    std::filesystem::create_directories(m_runtime);
    std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(ConfigHome());
    // A compositor that does not start leaves nothing behind either: no destructor runs then.
    struct UndoUnlessStarted {
        NestedCompositor& owner;
        bool started = false;
        ~UndoUnlessStarted()
        {
            if (started)
                return;
            owner.m_process.reset();
            std::error_code ignored;
            std::filesystem::remove_all(owner.m_runtime, ignored);
        }
    } undo { *this };
    switch (compositor) {
    case Compositor::weston:
        StartWeston();
        break;
    case Compositor::mutter:
        StartMutter();
        break;
    case Compositor::sway:
        StartSway();
        break;
    case Compositor::kwin:
        StartKWin();
        break;
    case Compositor::labwc:
        StartLabwc();
        break;
    }
    WaitForSocket();
    if (m_compositor == Compositor::mutter && !MutterNests())
        ShowDevkitMonitor();
    if (m_compositor == Compositor::labwc)
        SizeOutputWindow();
    if (m_compositor == Compositor::labwc && m_scale != 1)
        ScaleOutput();
    if (m_outputs > 1)
        LayOutputsSideBySide();
    undo.started = true;
}

// Each output's window comes up unnamed at the X screen's top left, the first made first: they
// are laid side by side in that order, as the compositor lays out its outputs.
void NestedCompositor::LayOutputsSideBySide()
{
    std::vector<unsigned long> windows;
    WaitUntil(
        [&] {
            Finished const tree = Run({ "xwininfo", "-root", "-children" }, x.Environment());
            std::istringstream lines(tree.out);
            windows.clear();
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("     0x"))
                    windows.push_back(std::stoul(line.substr(5), nullptr, 16));
            return windows.size() == static_cast<std::size_t>(m_outputs);
        },
        std::chrono::seconds(20));
    if (windows.size() != static_cast<std::size_t>(m_outputs))
        throw std::runtime_error("sway's outputs did not all come up");
    std::sort(windows.begin(), windows.end());
    int const width = m_output.width() / m_outputs;
    for (std::size_t output = 1; output < windows.size(); ++output)
        x.Xdotool({ "windowmove", std::to_string(windows[output]),
            std::to_string(static_cast<int>(output) * width), "0" });
}

NestedCompositor::~NestedCompositor()
{
    m_process.reset();
    std::filesystem::remove_all(m_runtime);
}

void NestedCompositor::Kill()
{
    m_process->Signal(SIGKILL);
    m_process->WaitExit(std::chrono::seconds(10));
}

void NestedCompositor::WaitForSocket()
{
    bool const listening = WaitUntil(
        [&] {
            if (m_compositor == Compositor::sway || m_compositor == Compositor::labwc) {
                // sway and labwc name their sockets themselves.
                for (auto const& entry : std::filesystem::directory_iterator(m_runtime)) {
                    std::string const name = entry.path().filename().string();
                    if (name.starts_with("wayland-") && !name.ends_with(".lock"))
                        m_socket = name;
                }
                if (m_socket.starts_with("wayland-"))
                    return true;
            }
            return std::filesystem::exists(m_runtime / m_socket) || !m_process->Running();
        },
        std::chrono::seconds(30));
    if (!listening || !m_process->Running())
        throw std::runtime_error(Name(m_compositor) + " did not start: " + m_process->Stderr());
}

std::map<std::string, std::string> NestedCompositor::CompositorEnvironment() const
{
    auto environment = x.Environment();
    environment["XDG_RUNTIME_DIR"] = m_runtime.string();
    environment["HOME"] = m_runtime.string();
    environment["XDG_CONFIG_HOME"] = ConfigHome().string();
    return environment;
}

void NestedCompositor::StartWeston()
{
    auto const environment = CompositorEnvironment();
    m_process.emplace(
        std::vector<std::string> { "weston", "--socket=" + m_socket, "--backend=x11-backend.so",
            "--width=" + std::to_string(m_output.width() / m_scale),
            "--height=" + std::to_string(m_output.height() / m_scale),
            "--scale=" + std::to_string(m_scale) },
        environment, std::vector<std::string> { "WAYLAND_DISPLAY" });
}

// GNOME's compositor on its own session bus, where its settings live: there it binds Super+F to
// full screen, which GNOME leaves unbound.
void NestedCompositor::StartMutter()
{
    auto environment = CompositorEnvironment();
    std::string const size
        = std::to_string(m_output.width()) + "x" + std::to_string(m_output.height());
    std::string start = "exec mutter --nested --wayland --no-x11 --wayland-display \"$0\"";
    if (MutterNests()) {
        environment["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = size;
        environment["MUTTER_DEBUG_DUMMY_MONITOR_SCALES"] = std::to_string(m_scale);
    } else {
        // The screen cast runs through a PipeWire of the session's own, in its runtime folder,
        // whose session manager links the viewer's stream to mutter's. The viewer's monitor is
        // of the size given, and mutter's virtual monitor takes that size. GTK draws it in
        // software (the X server has no GPU) and looks for no accessibility bus.
        environment["GSK_RENDERER"] = "cairo";
        environment["GTK_A11Y"] = "none";
        start = "pipewire & for try in $(seq 400); do [ -S \"$XDG_RUNTIME_DIR/pipewire-0\" ] && "
                "break; sleep 0.05; done; wireplumber & exec mutter --devkit --devkit-args "
                "\"-s $1\" --wayland --no-x11 --wayland-display \"$0\"";
    }
    std::string const script
        = "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > \"$XDG_RUNTIME_DIR/bus\" && "
          "gsettings set org.gnome.desktop.wm.keybindings toggle-fullscreen \"['<Super>f']\" && "
        + start;
    m_process.emplace(
        std::vector<std::string> { "dbus-run-session", "--config-file=" + SessionBusConfig(), "--",
            "sh", "-c", script, m_socket, size },
        environment, std::vector<std::string> { "WAYLAND_DISPLAY" });
}

// The viewer's window is moved so that the monitor it shows is at the X screen's top left, as a
// nested compositor's output is: its bar and border lie off the screen. The monitor fills the
// window but for the border all round, as wide at the bottom as at the sides, and the bar above.
// Once there, the pointer moved over it must come out as mutter's, which the viewer draws into
// the picture: then the screen cast runs and the pointer and keys reach mutter.
void NestedCompositor::ShowDevkitMonitor()
{
    std::optional<unsigned long> const viewer
        = x.FindWindow(devkit_title, std::chrono::seconds(30));
    if (!viewer)
        throw std::runtime_error(
            "mutter's development kit shows no window: " + m_process->Stderr());
    // The window is mapped at a size of its own, and then takes the size of its monitor.
    QRect window;
    WaitUntil(
        [&] {
            window = x.ClientGeometry(*viewer);
            return window.width() > m_output.width() && window.height() > m_output.height();
        },
        std::chrono::seconds(20));
    int const border = (window.width() - m_output.width()) / 2;
    QPoint const monitor(border, window.height() - m_output.height() - border);
    if (border < 0 || monitor.y() < 0)
        throw std::runtime_error("mutter's development kit shows its monitor of "
            + std::to_string(m_output.width()) + "x" + std::to_string(m_output.height())
            + " in a window of " + std::to_string(window.width()) + "x"
            + std::to_string(window.height()) + ": " + m_process->Stderr());
    x.Xdotool({ "windowmove", std::to_string(*viewer), std::to_string(window.x() - monitor.x()),
        std::to_string(window.y() - monitor.y()) });
    QRect const near_pointer(m_output.width() / 2, m_output.height() / 2, 24, 24);
    bool const pointer_shown = WaitUntil(
        [&] {
            PointerTo(near_pointer.topLeft());
            // The pointer's arrow is black, drawn round in white: neither the background nor
            // the viewer's own window has both.
            QImage const shown = x.Grab(x.Root(), near_pointer);
            bool white = false;
            bool black = false;
            for (int y = 0; y < shown.height(); ++y)
                for (int column = 0; column < shown.width(); ++column) {
                    int const grey = qGray(shown.pixel(column, y));
                    white = white || grey > 240;
                    black = black || grey < 15;
                }
            return white && black;
        },
        std::chrono::seconds(30));
    if (!pointer_shown)
        throw std::runtime_error(
            "mutter's development kit does not show mutter's pointer where ours is: "
            + m_process->Stderr());
    if (m_scale != 1)
        ScaleDevkitMonitor();
}

// The viewer's monitor has the scale of its window, 1 on the X server: its scale is set as
// GNOME's users set it from a terminal, with gdctl through mutter's display settings on the
// session bus. The monitor keeps its size in pixels, and the viewer shows them one for one.
void NestedCompositor::ScaleDevkitMonitor()
{
    auto const show = [&] { return Run({ "gdctl", "show" }, SessionBus()).out; };
    std::string const shown = show();
    std::size_t const named = shown.find("Monitor ");
    if (named == std::string::npos)
        throw std::runtime_error("gdctl shows no monitor of mutter's: " + shown);
    std::string const connector
        = shown.substr(named + 8, shown.find_first_of(" \n", named + 8) - (named + 8));
    std::string const scale = std::to_string(m_scale);
    Finished const done = Run({ "gdctl", "set", "--logical-monitor", "--primary", "--monitor",
                                  connector, "--scale", scale },
        SessionBus());
    if (done.status != 0)
        throw std::runtime_error("gdctl could not scale mutter's monitor: " + done.out + done.err);
    if (!WaitUntil([&] { return show().find("Scale: " + scale + ".0") != std::string::npos; },
            std::chrono::seconds(20)))
        throw std::runtime_error("mutter's monitor did not take scale " + scale);
}

// sway on the X server through wlroots' X11 back end, drawing in software, without Xwayland.
void NestedCompositor::StartSway()
{
    if (geteuid() == 0) {
        m_user = UnprivilegedUser();
        if (chown(m_runtime.c_str(), m_user->first, m_user->second) != 0
            || chown(ConfigHome().c_str(), m_user->first, m_user->second) != 0)
            throw std::runtime_error("cannot give sway its runtime folder");
    }
    std::filesystem::path const config = m_runtime / "sway.config";
    std::ofstream(config) << "xwayland disable\n"
                          << "output * mode " << m_output.width() / m_outputs << "x"
                          << m_output.height() << " scale " << m_scale << "\n";
    auto environment = CompositorEnvironment();
    environment["WLR_BACKENDS"] = "x11";
    environment["WLR_RENDERER"] = "pixman";
    environment["WLR_X11_OUTPUTS"] = std::to_string(m_outputs);
    m_process.emplace(AsUser({ "sway", "-c", config.string() }), environment,
        std::vector<std::string> { "WAYLAND_DISPLAY", "SWAYSOCK" });
}

// KWin's binary carries a file capability that a container cannot grant, and then it does not
// start at all: it runs from a copy, which keeps its name, since KWin finds its plugins by it.
// Its session bus takes the window shortcuts that have no key in a nested session. Its output's
// size is given in the compositor's own units, before the scale.
//
// KWin 5 gives its output the scale of --scale. KWin 6 makes the window of --width and --height
// times --scale all the same, but takes the output's scale from its own output settings
// (kwinoutputconfig.json), where an output it has not seen before gets the scale it works out from
// the output's physical size: 1 for a window on an X server, which has none. The program then
// showed, rightly, at scale 1 in the middle of the doubled output. The scale is written there
// before KWin starts; KWin 5 does not read that file.
void NestedCompositor::StartKWin()
{
    std::ofstream(ConfigHome() / "kwinoutputconfig.json")
        << "[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"X11-0\", \"scale\": "
        << m_scale
        << "}]}, {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": "
           "[{\"enabled\": true, \"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0}, "
           "\"priority\": 0}]}]}]\n";
    std::filesystem::path const copy = m_runtime / "kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", copy);
    auto const environment = CompositorEnvironment();
    std::string const script
        = "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0/bus\" && exec \"$0/kwin_wayland\" "
          "--x11-display \"$DISPLAY\" --no-lockscreen --socket \"$1\" --width \"$2\" "
          "--height \"$3\" --scale \"$4\"";
    m_process.emplace(std::vector<std::string> { "dbus-run-session",
                          "--config-file=" + SessionBusConfig(), "--", "sh", "-c", script,
                          m_runtime.string(), m_socket, std::to_string(m_output.width() / m_scale),
                          std::to_string(m_output.height() / m_scale), std::to_string(m_scale) },
        environment, std::vector<std::string> { "WAYLAND_DISPLAY" });
}

// labwc (Raspberry Pi OS's compositor) on the X server through wlroots' X11 back end, drawing in
// software, without Xwayland. Its keys are bound in its own configuration: weston's for the
// window's states, and Alt+F4 to close, as labwc binds it by default.
void NestedCompositor::StartLabwc()
{
    std::filesystem::path const config = ConfigHome() / "labwc";
    std::filesystem::create_directories(config);
    std::ofstream(config / "rc.xml")
        << "<?xml version=\"1.0\"?>\n<labwc_config><keyboard>"
           "<keybind key=\"W-S-m\"><action name=\"ToggleMaximize\"/></keybind>"
           "<keybind key=\"W-S-f\"><action name=\"ToggleFullscreen\"/></keybind>"
           "<keybind key=\"A-F4\"><action name=\"Close\"/></keybind>"
           "</keyboard></labwc_config>\n";
    // No panel, background or other client of the desktop's own session.
    std::ofstream(config / "autostart") << "";
    auto environment = CompositorEnvironment();
    environment["WLR_BACKENDS"] = "x11";
    environment["WLR_RENDERER"] = "pixman";
    environment["WLR_X11_OUTPUTS"] = "1";
    m_process.emplace(std::vector<std::string> { "labwc", "--config-dir", config.string() },
        environment, std::vector<std::string> { "WAYLAND_DISPLAY", "LABWC_PID" });
}

void NestedCompositor::SizeOutputWindow()
{
    unsigned long window = 0;
    WaitUntil(
        [&] {
            Finished const tree = Run({ "xwininfo", "-root", "-children" }, x.Environment());
            std::istringstream lines(tree.out);
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("     0x"))
                    window = std::stoul(line.substr(5), nullptr, 16);
            return window != 0;
        },
        std::chrono::seconds(20));
    if (window == 0)
        throw std::runtime_error(Name(m_compositor) + "'s output has no window");
    x.Xdotool({ "windowsize", std::to_string(window), std::to_string(m_output.width()),
        std::to_string(m_output.height()) });
}

// labwc keeps no output settings of its own: the scale is set as its users set it, through the
// output management protocol.
void NestedCompositor::ScaleOutput()
{
    // The output takes its window's new size a moment after the window has it; the scale is set
    // only once it has, and waited for: set before, it may go with the change of size.
    auto const environment = ClientEnvironment();
    std::string const mode
        = std::to_string(m_output.width()) + "x" + std::to_string(m_output.height()) + " px";
    auto const output_has = [&](std::string const& wanted) {
        return NestedCompositor::WaitFor(
            [&] {
                std::string const state = Run({ "wlr-randr" }, environment).out;
                std::size_t const at = state.find(mode);
                return at != std::string::npos && state.find("current", at) < state.find('\n', at)
                    && state.find(wanted) != std::string::npos;
            },
            std::chrono::seconds(20));
    };
    if (!output_has(mode))
        throw std::runtime_error("labwc's output did not take its window's size");
    Finished const done = Run(
        { "wlr-randr", "--output", "X11-1", "--scale", std::to_string(m_scale) }, environment);
    if (done.status != 0)
        throw std::runtime_error(
            "wlr-randr could not scale labwc's output: " + done.out + done.err);
    if (!output_has("Scale: " + std::to_string(m_scale) + ".0"))
        throw std::runtime_error("labwc's output did not take scale " + std::to_string(m_scale));
}

std::vector<std::string> NestedCompositor::AsUser(std::vector<std::string> argv) const
{
    if (!m_user)
        return argv;
    std::vector<std::string> command { "setpriv", "--reuid=" + std::to_string(m_user->first),
        "--regid=" + std::to_string(m_user->second), "--clear-groups", "--" };
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

std::map<std::string, std::string> NestedCompositor::ClientEnvironment() const
{
    return { { "XDG_RUNTIME_DIR", m_runtime.string() }, { "WAYLAND_DISPLAY", m_socket },
        { "QT_QPA_PLATFORM", "wayland" } };
}

// sway's user may not reach the build folder: it runs its own copy of the program.
std::vector<std::string> NestedCompositor::ClientCommand(std::string const& program) const
{
    if (!m_user)
        return { program };
    std::filesystem::path const copy = m_runtime / "program";
    if (!std::filesystem::exists(copy))
        std::filesystem::copy_file(program, copy);
    return AsUser({ copy.string() });
}

std::map<std::string, std::string> NestedCompositor::SessionBus() const
{
    std::ifstream file(m_runtime / "bus");
    std::string address;
    std::getline(file, address);
    if (address.empty())
        throw std::runtime_error(Name(m_compositor) + " has no session bus");
    return { { "DBUS_SESSION_BUS_ADDRESS", address } };
}

// The compositor's private session bus keeps its socket in the runtime folder, which goes with
// the compositor, instead of in /tmp, where a bus ended by a signal leaves it.
std::string NestedCompositor::SessionBusConfig() const
{
    std::filesystem::path const config = m_runtime / "session-bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        << "<busconfig><type>session</type><listen>unix:dir=" << m_runtime.string()
        << "</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    return config.string();
}

void NestedCompositor::SetScale(int scale)
{
    Swaymsg("output * scale " + std::to_string(scale));
    ExpectPictureAtScale(scale);
}

void NestedCompositor::ExpectPictureAtScale(int scale)
{
    m_scale = scale;
    m_expected.clear();
}

void NestedCompositor::Swaymsg(std::string const& command)
{
    std::string socket;
    for (auto const& entry : std::filesystem::directory_iterator(m_runtime))
        if (entry.path().filename().string().starts_with("sway-ipc."))
            socket = entry.path().string();
    Finished const done = Run({ "swaymsg", command }, { { "SWAYSOCK", socket } });
    if (done.status != 0)
        throw std::runtime_error("swaymsg " + command + " failed: " + done.out + done.err);
}

void NestedCompositor::KWinShortcut(std::string const& name)
{
    Finished const done = Run(
        { "dbus-send", "--session", "--print-reply", "--dest=org.kde.kglobalaccel",
            "/component/kwin", "org.kde.kglobalaccel.Component.invokeShortcut", "string:" + name },
        SessionBus());
    if (done.status != 0)
        throw std::runtime_error("KWin's " + name + " failed: " + done.err);
}

void NestedCompositor::ToggleMaximised()
{
    switch (m_compositor) {
    case Compositor::weston:
    case Compositor::labwc:
        x.Xdotool({ "key", "super+shift+m" });
        break;
    case Compositor::mutter:
        x.Xdotool({ "key", "super+Up" });
        break;
    case Compositor::sway:
        // A tiling compositor's maximise: out of floating, into the tiles that fill the output.
        Swaymsg("floating toggle");
        break;
    case Compositor::kwin:
        KWinShortcut("Window Maximize");
        break;
    }
}

void NestedCompositor::ToggleFullScreen()
{
    switch (m_compositor) {
    case Compositor::weston:
    case Compositor::labwc:
        x.Xdotool({ "key", "super+shift+f" });
        break;
    case Compositor::mutter:
        x.Xdotool({ "key", "super+f" });
        break;
    case Compositor::sway:
        Swaymsg("fullscreen toggle");
        break;
    case Compositor::kwin:
        KWinShortcut("Window Fullscreen");
        break;
    }
}

void NestedCompositor::Minimise()
{
    if (m_compositor == Compositor::kwin)
        KWinShortcut("Window Minimize");
    else
        x.Xdotool({ "key", "super+h" });
}

void NestedCompositor::Unminimise()
{
    if (m_compositor == Compositor::kwin)
        KWinShortcut("Walk Through Windows");
    else
        x.Xdotool({ "key", "alt+Tab" });
}

void NestedCompositor::ToggleKeptAbove()
{
    KWinShortcut("Window Above Other Windows");
}

void NestedCompositor::WorkspaceBelow()
{
    x.Xdotool({ "key", "super+Page_Down" });
}

void NestedCompositor::WorkspaceAbove()
{
    x.Xdotool({ "key", "super+Page_Up" });
}

void NestedCompositor::Close()
{
    if (m_compositor == Compositor::sway)
        Swaymsg("kill");
    else
        x.Xdotool({ "key", "alt+F4" });
}

void NestedCompositor::Freeze()
{
    m_process->Signal(SIGSTOP);
}

void NestedCompositor::Thaw()
{
    m_process->Signal(SIGCONT);
}

QImage NestedCompositor::Screen()
{
    return x.Grab(x.Root(), QRect(QPoint(), m_output));
}

std::optional<QPoint> NestedCompositor::FindPictureArea()
{
    QImage const screen = Screen();
    QRgb const frame = qRgb(64, 64, 64);
    int const width = sizes::window_width * m_scale;
    for (int y = 0; y < screen.height(); ++y) {
        auto const* row = reinterpret_cast<QRgb const*>(screen.constScanLine(y));
        int run = 0;
        for (int column = 0; column < screen.width(); ++column) {
            run = (row[column] & 0xffffff) == (frame & 0xffffff) ? run + 1 : 0;
            if (run == width)
                return QPoint(column - width + 1, y);
        }
    }
    return std::nullopt;
}

std::optional<QPoint> NestedCompositor::WaitForPictureArea(Process& program)
{
    std::optional<QPoint> area;
    WaitUntil(
        [&] { return (area = FindPictureArea()) || !program.Running(); }, std::chrono::seconds(30));
    return area;
}

int NestedCompositor::ShownSlot(QPoint area)
{
    // The pointer, drawn into the output by some compositors, rests in the picture's top rows
    // where the tests put it.
    constexpr int pointer_rows = 60;
    QRect const compared(
        0, pointer_rows, sizes::picture_width, sizes::picture_height - pointer_rows);
    QRect const on_screen(compared.topLeft() * m_scale, compared.size() * m_scale);
    QRect const grabbed = on_screen.translated(area + QPoint(m_scale, m_scale));
    QImage shown = x.Grab(x.Root(), grabbed);
    // At a higher scale each of the frame's pixels must be a whole block of the screen's.
    if (m_expected.empty())
        for (QImage const& frame : Frames())
            m_expected.push_back(frame.copy(compared).scaled(
                on_screen.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Elsewhere over the picture, the pointer's image is left out where it was put.
    QRect const pointer = QRect(m_pointer - QPoint(4, 4) * m_scale, QSize(40, 40) * m_scale)
                              .intersected(grabbed)
                              .translated(-grabbed.topLeft());
    auto const without_pointer = [&](QImage image) {
        if (!pointer.isEmpty())
            QPainter(&image).fillRect(pointer, Qt::black);
        return image;
    };
    shown = without_pointer(std::move(shown));
    for (int slot = 0; slot < 18; ++slot)
        if (shown == without_pointer(m_expected[static_cast<std::size_t>(slot)]))
            return slot;
    return -1;
}

void NestedCompositor::PointerTo(QPoint at)
{
    m_pointer = at;
    QPoint const beside(at.x() > 0 ? at.x() - 1 : at.x() + 1, at.y());
    x.Xdotool({ "mousemove", std::to_string(m_output.width() + 50),
        std::to_string(m_output.height() + 50), "mousemove", std::to_string(beside.x()),
        std::to_string(beside.y()), "mousemove", std::to_string(at.x()), std::to_string(at.y()) });
}

void NestedCompositor::ClickAt(QPoint at, int times)
{
    PointerTo(at);
    x.Xdotool({ "click", "--repeat", std::to_string(times), "--delay", "80", "1" });
}

int NestedCompositor::RowsOutOfReachAtTop() const
{
    return m_compositor == Compositor::mutter && !MutterNests() ? 1 : 0;
}

bool NestedCompositor::WaitFor(std::function<bool()> const& done, std::chrono::seconds timeout)
{
    return WaitUntil(done, timeout);
}

} // namespace xtest
