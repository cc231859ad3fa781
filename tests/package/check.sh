#!/usr/bin/env bash
# Makes the packages with cpack and checks them as a user gets them: the
# .tar.gz of a plain build, and the two Debian packages of a build for /usr
# (fields, files, permissions, stripping, lintian). Each is unpacked into a
# scratch folder (never onto the machine), and the consumer project is built
# and run against it through find_package and pkg-config.
# Usage: check.sh BUILD_DIR BUILD_DIR_FOR_USR      (build/default build/package)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
plain=$(cd "$1" && pwd)
usr=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^#define EXPRLEX_VERSION_STRING "\(.*\)"$/\1/p' "$root/include/exprlex/version.hpp")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2> /dev/null)

fail() {
    echo "package check: $*" >&2
    exit 1
}

pack() {
    rm -f "$1"/*.deb "$1"/exprlex-*.tar.gz
    if ! (cd "$1" && cpack > "$work/cpack.log" 2>&1); then
        cat "$work/cpack.log" >&2
        fail "cpack failed in $1"
    fi
}

# The files of a listing, one path a line without ./ or the tarball's top folder;
# the CMake file of the build type is exprlexTargets-CONFIG.cmake, whatever it is.
files_of() {
    grep -v '/$' | sed -e 's|^\./||' -e "s|^exprlex-${version}-Linux-$(uname -m)/||" \
        -e 's|exprlexTargets-[a-z]*\.cmake$|exprlexTargets-CONFIG.cmake|' | sort
}

headers() {
    (cd "$root/include" && find exprlex -name '*.hpp') | sed "s|^|$1/|"
}

# expect_files NAME ACTUAL EXPECTED...: the package holds exactly these files.
expect_files() {
    local name=$1 actual=$2
    shift 2
    printf '%s\n' "$@" | sort > "$work/expected"
    diff "$work/expected" "$actual" || fail "$name holds other files than these (< expected, > found)"
}

cmake_files() {
    for f in exprlexConfig.cmake exprlexConfigVersion.cmake exprlexTargets.cmake \
        exprlexTargets-CONFIG.cmake; do
        echo "$1/cmake/exprlex/$f"
    done
}

echo "-- cpack in a plain build: the .tar.gz alone"
pack "$plain"
tgz="$plain/exprlex-${version}-Linux-$(uname -m).tar.gz"
[ -f "$tgz" ] || fail "no $tgz: $(ls "$plain")"
if ls "$plain"/*.deb > /dev/null 2>&1; then
    fail "a build for another prefix than /usr made Debian packages"
fi
tar -tzf "$tgz" | files_of > "$work/tgz-files"
# shellcheck disable=SC2046
expect_files "the .tar.gz" "$work/tgz-files" $(headers include) lib/libexprlex.a \
    $(cmake_files lib) lib/pkgconfig/exprlex.pc bin/exprlex-dump \
    share/man/man1/exprlex-dump.1.gz share/doc/exprlex/LICENSE

echo "-- cpack in a build for /usr: the Debian packages"
pack "$usr"
dev="$usr/libexprlex-dev_${version}_${arch}.deb"
tools="$usr/exprlex-tools_${version}_${arch}.deb"
for deb in "$dev" "$tools"; do
    [ -f "$deb" ] || fail "no $deb: $(ls "$usr")"
done
if ls "$usr"/*.tar.gz > /dev/null 2>&1; then
    fail "the build for /usr made a .tar.gz, which would not be relocatable across systems"
fi

# check_deb DEB PACKAGE SECTION: the fields, and the files' owners and modes.
check_deb() {
    local deb=$1
    echo "-- dpkg-deb --info $(basename "$deb")"
    dpkg-deb --info "$deb"
    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = "$2" ] || fail "Package is '$(field Package)', not $2"
    [ "$(field Version)" = "$version" ] || fail "$2: Version is '$(field Version)', not $version"
    [ "$(field Section)" = "$3" ] || fail "$2: Section is '$(field Section)', not $3"
    [ "$(field Architecture)" = "$arch" ] || fail "$2: Architecture is '$(field Architecture)'"
    [[ "$(field Maintainer)" == *" <"*"@"*">" ]] || fail "$2: Maintainer is '$(field Maintainer)'"
    [ -n "$(field Description | head -n 1)" ] || fail "$2: no synopsis"
    if field Description | grep -q "at most one error"; then
        fail "$2: the description says the lexer stops at its first error"
    fi
    echo "-- dpkg-deb --contents $(basename "$deb")"
    dpkg-deb --contents "$deb" | tee "$work/contents" | awk '{print $NF}' | files_of > "$work/$2-files"
    # Owned by root; folders and programs 755, every other file 644.
    awk '$2 != "root/root" ||
         ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
         ($1 ~ /^-/ && $NF ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x") ||
         ($1 ~ /^-/ && $NF !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--")' \
        "$work/contents" > "$work/bad-modes"
    [ ! -s "$work/bad-modes" ] || fail "$2: files with other owners or modes: $(cat "$work/bad-modes")"
}

check_deb "$dev" libexprlex-dev libdevel
# The static library needs no run-time package.
[ -z "$(dpkg-deb --field "$dev" Depends)" ] || fail "libexprlex-dev depends on something"
# shellcheck disable=SC2046
expect_files libexprlex-dev "$work/libexprlex-dev-files" $(headers usr/include) \
    "usr/lib/$multiarch/libexprlex.a" $(cmake_files "usr/lib/$multiarch") \
    "usr/lib/$multiarch/pkgconfig/exprlex.pc" \
    usr/share/doc/libexprlex-dev/copyright usr/share/doc/libexprlex-dev/changelog.gz

check_deb "$tools" exprlex-tools devel
for lib in libc6 libstdc++6; do
    [[ "$(dpkg-deb --field "$tools" Depends)" == *"$lib "* ]] ||
        fail "exprlex-tools: Depends lacks $lib: '$(dpkg-deb --field "$tools" Depends)'"
done
expect_files exprlex-tools "$work/exprlex-tools-files" usr/bin/exprlex-dump \
    usr/share/man/man1/exprlex-dump.1.gz \
    usr/share/doc/exprlex-tools/copyright usr/share/doc/exprlex-tools/changelog.gz

echo "-- lintian: no error and no warning (information shown)"
lintian --info --fail-on error,warning "$dev" "$tools" ||
    fail "lintian found errors or warnings (above)"

echo "-- the unpacked packages"
dpkg-deb -x "$dev" "$work/dev"
dpkg-deb -x "$tools" "$work/tools"
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
for tree in "$work/tools/usr" "$work/tgz/exprlex-${version}-Linux-$(uname -m)"; do
    [ "$("$tree/bin/exprlex-dump" --version)" = "exprlex-dump $version" ] ||
        fail "the exprlex-dump in $tree gives another version"
    file "$tree/bin/exprlex-dump" | grep -q ', stripped' || fail "$tree/bin/exprlex-dump is not stripped"
    warnings=$(zcat "$tree/share/man/man1/exprlex-dump.1.gz" | groff -ww -man -Tutf8 -z 2>&1)
    [ -z "$warnings" ] || fail "the packaged manual page: $warnings"
done
for lib in "$work/dev/usr/lib/$multiarch/libexprlex.a" "$work/tgz/exprlex-${version}-Linux-$(uname -m)/lib/libexprlex.a"; do
    if objdump -h "$lib" | grep -q -e '\.debug' -e '\.comment'; then
        fail "$lib keeps debug information or notes"
    fi
done
# pkg-config gives a package for /usr (or /usr/local) plain paths, and a tree
# meant to move (the tarball) paths relative to its .pc file.
pc_variable() {
    PKG_CONFIG_PATH=$(dirname "$1") pkg-config --variable="$2" exprlex
}
dev_pc="$work/dev/usr/lib/$multiarch/pkgconfig/exprlex.pc"
[ "$(pc_variable "$dev_pc" includedir)" = /usr/include ] ||
    fail "libexprlex-dev's exprlex.pc gives includedir $(pc_variable "$dev_pc" includedir)"
[ "$(pc_variable "$dev_pc" libdir)" = "/usr/lib/$multiarch" ] ||
    fail "libexprlex-dev's exprlex.pc gives libdir $(pc_variable "$dev_pc" libdir)"
DESTDIR="$work/local" cmake --install "$plain" --prefix /usr/local --component development > /dev/null
[ "$(pc_variable "$work/local/usr/local/lib/pkgconfig/exprlex.pc" includedir)" = /usr/local/include ] ||
    fail "an install into /usr/local gives another includedir"
grep -qx 'prefix=${pcfiledir}/../..' "$work/tgz/exprlex-${version}-Linux-$(uname -m)/lib/pkgconfig/exprlex.pc" ||
    fail "the tarball's exprlex.pc is not relative to its folder"
# The development package alone builds the consumer, as does the tarball.
bash "$root/tests/consumer/check.sh" --prefix "$work/dev/usr"
bash "$root/tests/consumer/check.sh" --prefix "$work/tgz/exprlex-${version}-Linux-$(uname -m)"
