#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout a desktop expects, validates
# the menu entry, then builds the Debian package and checks its contents and its metadata.
#
#     check_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/zaveth-engine share/applications/zaveth-engine.desktop \
    share/icons/hicolor/16x16/apps/zaveth-engine.png share/icons/hicolor/32x32/apps/zaveth-engine.png; do
    [ -f "$work/prefix/$file" ] || fail "install: no $file"
done
[ -x "$work/prefix/bin/zaveth-engine" ] || fail "install: the program is not executable"
desktop-file-validate "$work/prefix/share/applications/zaveth-engine.desktop" ||
    fail "the desktop entry does not validate"
grep -qx 'Name=Zaveth Engine' "$work/prefix/share/applications/zaveth-engine.desktop" ||
    fail "the desktop entry has another name"
for size in 16 32; do
    file "$work/prefix/share/icons/hicolor/${size}x${size}/apps/zaveth-engine.png" |
        grep -q "PNG image data, $size x $size" || fail "the ${size}px icon is not ${size}x${size}"
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/zaveth-engine_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/zaveth-engine ./usr/share/applications/zaveth-engine.desktop \
    ./usr/share/icons/hicolor/16x16/apps/zaveth-engine.png \
    ./usr/share/icons/hicolor/32x32/apps/zaveth-engine.png; do
    grep -q " $path\$" <<<"$contents" || fail "package: no $path"
done
[ "$(dpkg-deb -f "$deb" Package)" = zaveth-engine ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -q "$library" <<<"$depends" || fail "package: Depends lacks $library: $depends"
done
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
