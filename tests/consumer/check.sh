#!/usr/bin/env bash
# Builds and runs the consumer project against exprlex in every way a user can:
# an installed package moved to another folder (find_package and pkg-config),
# add_subdirectory, FetchContent, and the single header on its own.
# Usage: check.sh BUILD_DIR_OF_EXPRLEX
#        check.sh --prefix PREFIX   (find_package and pkg-config on an install
#                                    tree made elsewhere, such as an unpacked package)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^#define EXPRLEX_VERSION_STRING "\(.*\)"$/\1/p' "$root/include/exprlex/version.hpp")

# find_package and pkg-config on the install tree at $1.
check_installed() {
    local prefix=$1
    echo "-- find_package on $2"
    cmake -S "$root/tests/consumer" -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
    # The package must come from that tree, not from anywhere else on the machine.
    found=$(sed -n 's/^exprlex_DIR:PATH=//p' "$work/installed/CMakeCache.txt")
    case "$found" in
        "$prefix"/*) ;;
        *) echo "find_package took exprlex from '$found', not from $prefix" >&2; exit 1 ;;
    esac
    cmake --build "$work/installed" > /dev/null
    "$work/installed/consumer"

    echo "-- pkg-config on the same package"
    # lib/pkgconfig, or lib/<multiarch>/pkgconfig in a Debian package.
    local pc
    pc=$(find "$prefix" -name exprlex.pc -print -quit)
    [ -n "$pc" ] || { echo "no exprlex.pc in $prefix" >&2; exit 1; }
    export PKG_CONFIG_PATH
    PKG_CONFIG_PATH=$(dirname "$pc")
    # A package for /usr names plain paths: read the tree it was unpacked into
    # as the root they lie under.
    local pc_prefix
    pc_prefix=$(sed -n 's/^prefix=//p' "$pc")
    case "$pc_prefix" in
        '${pcfiledir}'*) unset PKG_CONFIG_SYSROOT_DIR ;;
        "${prefix: -${#pc_prefix}}")
            export PKG_CONFIG_SYSROOT_DIR="${prefix%"$pc_prefix"}" ;;
        *) echo "exprlex.pc names prefix $pc_prefix, not in $prefix" >&2; exit 1 ;;
    esac
    pkg-config --exact-version="$version" exprlex
    # shellcheck disable=SC2046
    ${CXX:-c++} -std=c++17 "$root/tests/consumer/main.cpp" $(pkg-config --cflags --libs exprlex) \
        -o "$work/pc-consumer"
    "$work/pc-consumer"
}

if [ "${1:-}" = "--prefix" ]; then
    check_installed "$(cd "$2" && pwd)" "the install tree in $2"
    exit 0
fi
build=$1

cmake --install "$build" --prefix "$work/prefix" > /dev/null
# The install must not depend on where it was put.
mv "$work/prefix" "$work/moved"
check_installed "$work/moved" "an installed, moved package"

echo "-- add_subdirectory"
cmake -S "$root/tests/consumer" -B "$work/subdir" -G Ninja -DEXPRLEX_SOURCE_DIR="$root" > /dev/null
cmake --build "$work/subdir" > /dev/null
"$work/subdir/consumer"
# Only the library is built for a parent project: no tests, no programs.
if [ -e "$work/subdir/exprlex/tests" ] || [ -e "$work/subdir/exprlex/src/exprlex-dump" ]; then
    echo "a parent project got exprlex's tests or programs" >&2
    exit 1
fi

echo "-- FetchContent"
cmake -S "$root/tests/consumer" -B "$work/fetch" -G Ninja -DEXPRLEX_FETCH_DIR="$root" > /dev/null
cmake --build "$work/fetch" > /dev/null
"$work/fetch/consumer"

echo "-- the single header, copied alone into an empty folder"
mkdir -p "$work/single/exprlex"
cp "$root/single_include/exprlex/exprlex.hpp" "$work/single/exprlex/"
cmake -S "$root/tests/consumer" -B "$work/single-build" -G Ninja \
    -DEXPRLEX_SINGLE_HEADER_DIR="$work/single" > /dev/null
cmake --build "$work/single-build" > /dev/null
"$work/single-build/consumer"
