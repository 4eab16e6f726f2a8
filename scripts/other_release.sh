# SPDX-License-Identifier: MIT
# Sourced by scripts/test for --on RELEASE: runs the test command in a chroot of another Debian
# release, made once with mmdebstrap from Debian's archive and kept under the user's cache. The
# sources are copied in afresh each time (the tracked files and the untracked ones git does not
# ignore, as they stand in the working tree) and built there in folders of their own, kept for the
# next run, so the host's build/ is never touched. The mounts the chroot needs live in a mount namespace of their
# own and go with it, also when the run fails.

release_suite() {
    case "$1" in
        debian12) echo bookworm ;;
        debian13) echo trixie ;;
        unstable) echo sid ;;
        *) echo "scripts/test: --on takes debian12, debian13 or unstable, not '$1'" >&2; return 1 ;;
    esac
}

release_root() {
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/zaveth-engine/chroots/$1"
}

# Makes the chroot when it is not there yet. The packages come with it, so that the test command
# inside finds them installed; a later change to the lists is installed by the test command itself.
make_release_root() {
    local release=$1 suite chroot
    suite=$(release_suite "$release")
    chroot=$(release_root "$release")
    [ -e "$chroot/.complete" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "scripts/test --on needs root: it makes and enters a chroot." >&2
        exit 1
    fi
    install_missing_packages mmdebstrap
    local packages
    # The host's lists, less what only newer releases have, plus that where this release has it.
    local listed=()
    for package in "${program_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" \
        "${browser_test_packages[@]}"; do
        [[ " ${test_packages_since_debian13[*]} ${test_packages_since_debian14[*]} \
            $webkit_driver_until_debian13 $webkit_driver_since_debian14 " == *" $package "* ]] ||
            listed+=("$package")
    done
    listed+=("$(webkit_driver "$suite")")
    release_has_debian13_packages "$suite" && listed+=("${test_packages_since_debian13[@]}")
    release_has_debian14_packages "$suite" && listed+=("${test_packages_since_debian14[@]}")
    packages=$(IFS=,; echo "${listed[*]}")
    rm -rf "$chroot"
    mkdir -p "$(dirname "$chroot")"
    echo "Making a chroot of Debian $suite in $chroot (once)" >&2
    # Unstable's release file may be past its date between two publications of the archive. The
    # archive is mmdebstrap's own default mirror.
    mmdebstrap --variant=apt --components=main --include="ca-certificates,$packages" \
        --aptopt='Acquire::Check-Valid-Until "false"' \
        "$suite" "$chroot"
    touch "$chroot/.complete"
}

# Copies the sources in and runs the test command there, with the arguments given.
run_on_release() {
    local release=$1
    shift
    make_release_root "$release"
    local chroot
    chroot=$(release_root "$release")
    # The builds stay from one run to the next; whatever else was there goes. A file whose content
    # changed since the last copy gets the time of this copy, not its time in the working tree: a
    # file edited after the last copy but before the last build finished would otherwise look
    # older than what was built from its earlier content, and not be built again.
    local sources="$chroot/root/zaveth-engine" incoming="$chroot/root/zaveth-engine.incoming"
    mkdir -p "$sources"
    rm -rf "$incoming"
    mkdir -p "$incoming"
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        (cd "$root" && xargs -0 tar --no-recursion -cf - 2>/dev/null) |
        tar -xf - -C "$incoming"
    (cd "$incoming" && find . -type f -print0) | while IFS= read -r -d '' file; do
        cmp -s "$incoming/$file" "$sources/$file" || touch "$incoming/$file"
    done
    find "$sources" -mindepth 1 -maxdepth 1 ! -name build ! -name build-sanitize -exec rm -rf {} +
    (cd "$incoming" && tar -cf - .) | tar -xf - -C "$sources"
    rm -rf "$incoming"
    cp /etc/resolv.conf "$chroot/etc/resolv.conf"
    echo "Testing on $release: $(chroot "$chroot" dpkg-query -W -f='Qt ${Version}' qt6-base-dev)" >&2
    unshare --mount --propagation private -- sh -c '
        chroot=$1; shift
        mount -t proc proc "$chroot/proc"
        mount --rbind /sys "$chroot/sys"
        mount --rbind /dev "$chroot/dev"
        mount -t tmpfs tmpfs "$chroot/dev/shm"
        mount -t tmpfs tmpfs "$chroot/tmp"
        mount -t tmpfs tmpfs "$chroot/run"
        exec chroot "$chroot" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 CI="${CI:-}" ZAVETH_WERROR="${ZAVETH_WERROR:-}" \
            /root/zaveth-engine/scripts/test "$@"' sh "$chroot" "$@"
}
