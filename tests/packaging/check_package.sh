#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and checks the layout a desktop expects, validates
# the menu entry and the AppStream metainfo, then builds the Debian package, checks it with
# lintian as a distribution would, unpacks it into a scratch root and checks every file there.
#
#     check_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

id=org.zavethengine.zaveth_engine
sizes=(16 22 24 32 48 64 128 256)
files=(
    bin/zaveth-engine
    share/man/man1/zaveth-engine.1.gz
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    share/doc/zaveth-engine/copyright
    share/doc/zaveth-engine/changelog.gz
)
for size in "${sizes[@]}"; do
    files+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done

# Every file where it belongs, and each in the form it claims.
check_tree() {
    local root=$1 where=$2
    for file in "${files[@]}"; do
        [ -f "$root/$file" ] || fail "$where: no $file"
    done
    [ -x "$root/bin/zaveth-engine" ] || fail "$where: the program is not executable"
    for size in "${sizes[@]}"; do
        file "$root/share/icons/hicolor/${size}x${size}/apps/$id.png" |
            grep -q "PNG image data, $size x $size" || fail "$where: the ${size}px icon is not ${size}x${size}"
    done
    grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "$where: no SVG icon"
    zcat "$root/share/man/man1/zaveth-engine.1.gz" | grep -q '^\.SH EXIT STATUS' ||
        fail "$where: the manual page lacks its exit statuses"
    zcat "$root/share/doc/zaveth-engine/changelog.gz" | head -1 | grep -q '^zaveth-engine (' ||
        fail "$where: the changelog is not one"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$root/share/doc/zaveth-engine/copyright" || fail "$where: the copyright file is not machine-readable"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" install
desktop-file-validate "$work/prefix/share/applications/$id.desktop" ||
    fail "the desktop entry does not validate"
grep -qx 'Name=Zaveth Engine' "$work/prefix/share/applications/$id.desktop" ||
    fail "the desktop entry has another name"
appstreamcli validate --pedantic --no-net "$work/prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo does not validate"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/zaveth-engine_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = zaveth-engine ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-wayland; do
    grep -q "$library" <<<"$depends" || fail "package: Depends lacks $library: $depends"
done
# The program uses none of Qt's private symbols, which would tie it to the one build of Qt it was
# built with.
! grep -q "qt6-base-abi" <<<"$depends" || fail "package: Depends on one build of Qt: $depends"

# lintian as a distribution runs it, pedantic tags included: no error and no warning. The tags
# it may still give as information are listed, with their reasons, in the README.
# Its scratch files go with the work folder: lintian leaves one in the temporary folder.
# It ends with 0 when it found nothing to fail on and 2 when it did; anything else (1 for its own
# failure, 127 where it is missing) means the package was never checked. It runs at the lowest
# priority, the longest of this script's steps, beside the tests that time what they show.
status=0
TMPDIR="$work" nice -n 19 lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$deb" \
    >"$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
case $status in
0 | 2) ;;
*) fail "lintian did not check the package (status $status)" ;;
esac
if [ "$status" -eq 2 ] || grep -E '^[EW]: ' "$work/lintian"; then
    fail "lintian reports errors or warnings"
fi

dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" package
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
