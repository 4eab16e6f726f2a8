#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release tarball, checks that it holds exactly the tracked sources with fixed dates and
# owners, then builds the Debian package from it twice, in two folders of different names and
# places, with and without the tests, and compares the two packages byte for byte. The second
# build also runs the unit and widget tests, from the unpacked tarball with no git.
#
#     check_release.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

if ! git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
    echo "not a git checkout: no release to make from here"
    exit 77
fi
# The builder's own date would hide a build that takes the time of day.
unset SOURCE_DATE_EPOCH

mkdir "$work/release"
(cd "$work/release" && cpack --config "$build/CPackSourceConfig.cmake" >/dev/null) ||
    fail "cpack makes no source package"
tarball=$(ls "$work"/release/zaveth-engine-*.tar.xz)
name=$(basename "$tarball" .tar.xz)
# The release's date: that of the changelog's newest entry.
epoch=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source_dir/packaging/changelog" | head -n 1)" +%s)

# Exactly the tracked files, each under the one folder, dated by the release and owned by root.
tar -tJf "$tarball" | sort >"$work/listed"
git -C "$source_dir" ls-files | sed "s,^,$name/," | sort >"$work/tracked"
diff -u "$work/tracked" "$work/listed" >&2 || fail "the tarball does not hold exactly the tracked files"
tar --list --verbose --full-time --numeric-owner -Jf "$tarball" |
    awk -v when="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" \
        '$2 != "0/0" || ($4 " " $5) != when { print; bad = 1 } END { exit bad }' ||
    fail "files in the tarball with another owner or date than root and $(date -u -d "@$epoch")"

# The same package from two builds: a-src built beside it in a-build, without the tests; bb-src
# built inside itself, with them.
for tree in a-src bb-src; do
    mkdir "$work/unpack"
    tar -xJf "$tarball" -C "$work/unpack"
    mv "$work/unpack/$name" "$work/$tree"
    rmdir "$work/unpack"
done
[ ! -e "$work/a-src/.git" ] || fail "the tarball holds git's own files"
package() {
    local src=$1 out=$2
    shift 2
    (cd "$out" && cmake -S "$src" -B . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
        cmake --build . >/dev/null && cpack -G DEB >/dev/null) || fail "building from $src"
}
mkdir "$work/a-build" "$work/bb-src/build"
package "$work/a-src" "$work/a-build" -DBUILD_TESTING=OFF
package "$work/bb-src" "$work/bb-src/build" -DBUILD_TESTING=ON -DZAVETH_BENCH=OFF
ctest --test-dir "$work/bb-src/build" --output-on-failure -LE 'real_window|lint|packaging' \
    >"$work/ctest" 2>&1 || { cat "$work/ctest"; fail "the tests fail in a build from the tarball"; }
tail -n 3 "$work/ctest" | head -n 1

a=$(ls "$work"/a-build/zaveth-engine_*.deb)
bb=$(ls "$work"/bb-src/build/zaveth-engine_*.deb)
if ! cmp -s "$a" "$bb"; then
    # Say which member of the package differs, and which file in it and where.
    for deb in "$a" "$bb"; do
        mkdir -p "$deb.x/data" "$deb.x/control"
        (cd "$deb.x" && ar x "$deb" && tar -xf data.tar.* -C data && tar -xf control.tar.* -C control)
        ar tv "$deb" >"$deb.x/members"
        tar -tvf "$deb.x"/data.tar.* >"$deb.x/data.list"
    done
    diff "$a.x/members" "$bb.x/members" >&2 || true
    diff "$a.x/data.list" "$bb.x/data.list" >&2 || true
    (cd "$a.x" && find data control -type f | sort) | while read -r file; do
        cmp "$a.x/$file" "$bb.x/$file" >&2 || true
    done
    fail "two builds of the same sources give different packages"
fi
# Nothing of where it was built.
if dpkg-deb --fsys-tarfile "$a" | tar -xO | grep -a -o -E "$work[^[:space:]]*" | head -n 3 >&2; then
    fail "the package names the folders it was built in"
fi
echo "$(basename "$a"): the same from both builds, sha256 $(sha256sum "$a" | cut -d' ' -f1)"
echo "$name.tar.xz: $(stat -c %s "$tarball") bytes, $(wc -l <"$work/listed") files"
