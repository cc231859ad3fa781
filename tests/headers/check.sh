#!/usr/bin/env bash
# Compiles each public header alone, and the single header, under the strict
# warnings users build with, as errors: g++'s, and clang++'s -Weverything
# less the warnings below, which no library honours.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gcc_flags=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
           -Wcast-qual -Wuseless-cast -Werror)
clang_flags=(-Weverything -Werror
    # Compatibility with C++98 and C++03, which a C++17 library cannot keep.
    -Wno-c++98-compat -Wno-c++98-compat-pedantic
    # The padding the compiler adds to lay a struct out, which is no fault.
    -Wno-padded)

# Compiles one translation unit that includes $2 from the folder $1, with
# optimisation on, so that the warnings found by analysis run too.
check() {
    local dir=$1 header=$2
    printf '#include "%s"\nint main() { return 0; }\n' "$header" > "$work/tu.cpp"
    g++ -std=c++17 -O2 -c "${gcc_flags[@]}" -I "$dir" "$work/tu.cpp" -o "$work/gcc.o"
    clang++ -std=c++17 -O2 -c "${clang_flags[@]}" -I "$dir" "$work/tu.cpp" -o "$work/clang.o"
}

cd "$root/include"
for header in $(find exprlex -name '*.hpp' | sort); do
    echo "-- $header"
    check "$root/include" "$header"
done
echo "-- the single header"
check "$root/single_include" exprlex/exprlex.hpp
echo "every header compiles alone without a warning"
