// The test programs' entry: the scanner path named in EXPRLEX_SCAN_PATH, if
// any, becomes the one every scanner and tokenizer takes, so that the whole
// suite can run on each path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "exprlex/exprlex.hpp"
#include "machine_paths.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* name = std::getenv("EXPRLEX_SCAN_PATH"); name != nullptr && *name != '\0') {
        using exprlex::detail::scan_path;
        const std::string path = name;
        const scan_path chosen = path == "plain"    ? scan_path::plain
                                 : path == "blocks" ? scan_path::blocks
                                 : path == "sse2"   ? scan_path::sse2
                                 : path == "avx2"   ? scan_path::avx2
                                                    : static_cast<scan_path>(255);
        if (static_cast<int>(chosen) == 255) {
            std::fprintf(stderr, "EXPRLEX_SCAN_PATH: no path '%s' (plain, blocks, sse2, avx2)\n",
                         name);
            return 2;
        }
        if (!exprlex::detail::set_scan_path(chosen) ||
            exprlex::detail::default_scan_path() != chosen) {
            if (machine_paths::has(chosen)) {
                std::fprintf(stderr,
                             "EXPRLEX_SCAN_PATH: the library refuses '%s', which this machine "
                             "has\n",
                             name);
                return 1;
            }
            // A machine without the instructions runs the suite on its own path.
            std::fprintf(stderr, "EXPRLEX_SCAN_PATH: this machine cannot take '%s'\n", name);
        }
    }
    return RUN_ALL_TESTS();
}
