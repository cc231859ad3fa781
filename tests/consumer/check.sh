#!/usr/bin/env bash
# Builds and runs the consumer project against exprlex in every way a user can:
# an installed package moved to another folder (find_package and pkg-config),
# add_subdirectory, and FetchContent. Usage: check.sh BUILD_DIR_OF_EXPRLEX
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > /dev/null
# The install must not depend on where it was put.
mv "$work/prefix" "$work/moved"

echo "-- find_package on an installed, moved package"
cmake -S "$root/tests/consumer" -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$work/moved" > /dev/null
cmake --build "$work/installed" > /dev/null
"$work/installed/consumer"

echo "-- pkg-config on the same package"
PKG_CONFIG_PATH="$work/moved/lib/pkgconfig" pkg-config --exact-version=1.0.0 exprlex
# shellcheck disable=SC2046
${CXX:-c++} -std=c++17 "$root/tests/consumer/main.cpp" \
    $(PKG_CONFIG_PATH="$work/moved/lib/pkgconfig" pkg-config --cflags --libs exprlex) \
    -o "$work/pc-consumer"
"$work/pc-consumer"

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
