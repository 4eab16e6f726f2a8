# Shared by scripts/run and scripts/test: installs the Debian packages the build and the tests
# need when they are missing, then configures and builds into build/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgtest-dev libgmock-dev
    libx11-dev libxext-dev libxcb1-dev libxcb-shm0-dev
    xvfb openbox metacity icewm xdotool x11-utils x11-apps
    clang-format clang-tidy cppcheck valgrind
    dpkg-dev desktop-file-utils file
)

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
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

configure_and_build() {
    cmake -S "$root" -B "$build" -G Ninja "$@"
    cmake --build "$build"
}

# Starts a private Xvfb of the given screen size with openbox on it, points DISPLAY at it, and
# ends both when the calling script exits. Processes added to private_pids end with them; a
# folder in private_workdir is removed.
private_pids=()
private_workdir=$(mktemp -d)
stop_private_display() {
    kill "${private_pids[@]}" 2>/dev/null || true
    rm -rf "$private_workdir"
}
start_private_display() {
    trap stop_private_display EXIT
    exec 5>"$private_workdir/display"
    Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp 2>/dev/null &
    private_pids+=($!)
    for _ in $(seq 100); do [ -s "$private_workdir/display" ] && break; sleep 0.05; done
    exec 5>&-
    export DISPLAY=":$(cat "$private_workdir/display")"
    unset QT_QPA_PLATFORM
    openbox --sm-disable 2>/dev/null &
    private_pids+=($!)
    sleep 1
}
