#!/usr/bin/env bash
# Configures exprlex with each build option alone turned from its default, so
# that none needs another; builds where that is quick; and builds and installs
# with the tests off and GoogleTest hidden, which then must not be looked for.
# Usage: check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "options check: $*" >&2
    exit 1
}

# configure NAME CMAKE_ARGS...: configures a build of its own in $work/NAME.
configure() {
    local name=$1
    shift
    echo "-- $name: $*"
    if ! cmake -S "$root" -B "$work/$name" -G Ninja "$@" > "$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        fail "$name: the configure failed"
    fi
}

build() {
    if ! cmake --build "$work/$1" "${@:2}" > "$work/$1.build.log" 2>&1; then
        cat "$work/$1.build.log" >&2
        fail "$1: the build failed"
    fi
}

configure no-tests -DEXPRLEX_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
build no-tests
cmake --install "$work/no-tests" --prefix "$work/no-tests-prefix" > /dev/null
for f in include/exprlex/exprlex.hpp lib/libexprlex.a lib/cmake/exprlex/exprlexConfig.cmake \
    lib/pkgconfig/exprlex.pc bin/exprlex-dump share/man/man1/exprlex-dump.1.gz; do
    [ -f "$work/no-tests-prefix/$f" ] || fail "no-tests: the install has no $f"
done
[ ! -e "$work/no-tests-prefix/bin/exprlex" ] || fail "no-tests: the silent program was installed"

# The run workflow's preset builds and runs the program without GoogleTest.
echo "-- the run preset, GoogleTest hidden"
if ! (cd "$root" && cmake --preset run -B "$work/run" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    > "$work/run.log" 2>&1); then
    cat "$work/run.log" >&2
    fail "run: the configure failed"
fi
build run --target run

configure no-programs -DEXPRLEX_BUILD_PROGRAMS=OFF
configure no-examples -DEXPRLEX_BUILD_EXAMPLES=OFF
configure no-install -DEXPRLEX_INSTALL=OFF
configure werror -DEXPRLEX_WERROR=ON
configure sanitize -DEXPRLEX_SANITIZE=ON
configure no-single-header-tables -DEXPRLEX_SINGLE_HEADER_TABLES=OFF
configure thread-tests-only -DEXPRLEX_THREAD_TESTS_ONLY=ON
# Each of these needs one tool beside: Google Benchmark and re2c, clang++, Emscripten.
configure benchmarks -DEXPRLEX_BUILD_BENCHMARKS=ON
configure fuzzers -DEXPRLEX_BUILD_FUZZERS=ON -DCMAKE_CXX_COMPILER=clang++
configure web --toolchain "$root/cmake/emscripten.cmake" -DEXPRLEX_BUILD_WEB=ON
configure docs -DEXPRLEX_BUILD_DOCS=ON

configure shared -DBUILD_SHARED_LIBS=ON
build shared --target exprlex_dump
[ -f "$work/shared/src/libexprlex.so.1" ] || fail "shared: no libexprlex.so.1"
"$work/shared/src/exprlex-dump" --version > /dev/null || fail "shared: exprlex-dump does not run"
echo "-- every option works alone"
