#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release tarball, checks that it holds exactly the tracked sources with fixed dates and
# owners, then builds the Debian package from it, in a folder of another name and place, with no
# git, and compares that package byte for byte with the one made from BUILD_DIR, the tests' own
# build of the same sources. Where BUILD_DIR was not made as a release is (another build type,
# date or flags), a second build from the tarball stands in for it.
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

# The package from the tarball, unpacked where no git is, built beside it in a-build.
mkdir "$work/unpack"
tar -xJf "$tarball" -C "$work/unpack"
mv "$work/unpack/$name" "$work/a-src"
[ ! -e "$work/a-src/.git" ] || fail "the tarball holds git's own files"
package() {
    local src=$1 out=$2
    (cd "$out" && cmake -S "$src" -B . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF >/dev/null && cmake --build . >/dev/null && cpack -G DEB >/dev/null) ||
        fail "building from $src"
}
mkdir "$work/a-build"
package "$work/a-src" "$work/a-build"
a=$(ls "$work"/a-build/zaveth-engine_*.deb)

# The package to compare it with: the tests' own build, of the same files in another folder,
# when that build is a release's (its build type, no sanitizers, the distribution's flags, the
# release's date); else the tarball built once more, inside itself.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ "$(cached CMAKE_BUILD_TYPE)" = RelWithDebInfo ] && [ "$(cached ZAVETH_SANITIZE)" = OFF ] &&
    [ "$(cached ZAVETH_DISTRIBUTION_FLAGS)" = ON ] &&
    grep -q "SOURCE_DATE_EPOCH} \"$epoch\")" "$build/cpack_options.cmake"; then
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/own" >/dev/null) ||
        fail "cpack makes no package from $build"
    bb=$(ls "$work"/own/zaveth-engine_*.deb)
    echo "compared with the package of $build"
else
    tar -xJf "$tarball" -C "$work/unpack"
    mv "$work/unpack/$name" "$work/bb-src"
    mkdir "$work/bb-src/build"
    package "$work/bb-src" "$work/bb-src/build"
    bb=$(ls "$work"/bb-src/build/zaveth-engine_*.deb)
    echo "$build is not built as a release is: compared with a second build from the tarball"
fi
rmdir "$work/unpack"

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
