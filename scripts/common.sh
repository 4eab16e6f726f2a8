# SPDX-License-Identifier: MIT
# Shared by scripts/run and scripts/test: installs the Debian packages a script needs when they
# are missing (apt-get, as root: the only thing these scripts do as root), then configures and
# builds into build/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

# What building and running the program needs.
program_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-private-dev qt6-wayland libxcb1-dev libxcb-shm0-dev zlib1g-dev
    libwayland-dev libwayland-bin wayland-protocols
)
# What the tests, the checks and the benchmarks need besides.
test_packages=(
    libgtest-dev libgmock-dev libx11-dev libxext-dev
    xvfb openbox metacity icewm weston xdotool x11-utils x11-apps
    mutter sway kwin-wayland dbus dbus-bin gsettings-desktop-schemas dconf-gsettings-backend
    util-linux
    clang-format clang-tidy cppcheck valgrind
    dpkg-dev desktop-file-utils file lintian appstream man-db
)
# Compositors the tests run under where the release has them: labwc came with Debian 13 (and
# wlr-randr sets its output's scale). The tests skip, by name, a compositor that is not installed.
test_packages_since_debian13=(labwc wlr-randr)
release_has_debian13_packages() {
    case "$1" in bookworm | 12 | 12.*) return 1 ;; *) return 0 ;; esac
}
# mutter from 49 on (Debian 14 and unstable) has no nested mode: the tests run it headless and
# show its monitor in its development kit's window, which reads mutter's screen cast through
# PipeWire, linked by wireplumber.
test_packages_since_debian14=(mutter-dev-bin pipewire wireplumber)
release_has_debian14_packages() {
    case "$1" in bookworm | trixie | 12 | 12.* | 13 | 13.*) return 1 ;; *) return 0 ;; esac
}
this_release=$(cut -d. -f1 /etc/debian_version 2>/dev/null || true)
if release_has_debian13_packages "$this_release"; then
    test_packages+=("${test_packages_since_debian13[@]}")
fi
if release_has_debian14_packages "$this_release"; then
    test_packages+=("${test_packages_since_debian14[@]}")
fi

# What building the web page needs (scripts/web): emscripten for the page, and g++ with zlib for
# the program that writes its first frame into it. What its tests in real browsers need besides.
web_packages=(cmake ninja-build emscripten nodejs g++ zlib1g-dev)
browser_test_packages=(chromium firefox-esr)
# WebKit's WebDriver was named anew in Debian 14 (Debian 13 has both names).
webkit_driver_until_debian13=webkit2gtk-driver
webkit_driver_since_debian14=webkitgtk-webdriver
webkit_driver() {
    if release_has_debian14_packages "$1"; then
        echo "$webkit_driver_since_debian14"
    else
        echo "$webkit_driver_until_debian13"
    fi
}
browser_test_packages+=("$(webkit_driver "$this_release")")

install_missing_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. As root, run:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure() {
    cmake -S "$root" -B "$build" -G Ninja "$@"
}

# Starts a private Xvfb of the given screen size with openbox on it, points DISPLAY at it, and
# ends both when the calling script exits. Processes added to private_pids end with them; a
# folder in private_workdir is removed. The folder is made only here: a script that never starts
# a display, or replaces itself with a program, leaves none behind.
private_pids=()
private_workdir=
stop_private_display() {
    kill "${private_pids[@]}" 2>/dev/null || true
    [ -z "$private_workdir" ] || rm -rf "$private_workdir"
}
start_private_display() {
    private_workdir=$(mktemp -d)
    trap stop_private_display EXIT
    exec 5>"$private_workdir/display"
    Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp 2>/dev/null &
    private_pids+=($!)
    for _ in $(seq 100); do [ -s "$private_workdir/display" ] && break; sleep 0.05; done
    exec 5>&-
    export DISPLAY=":$(cat "$private_workdir/display")"
    # No session bus: a program on an X display would otherwise have one started for it, which
    # outlives the program and the script.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zaveth-private-display-has-no-bus
    unset QT_QPA_PLATFORM
    openbox --sm-disable >/dev/null 2>&1 &
    private_pids+=($!)
    sleep 1
}
