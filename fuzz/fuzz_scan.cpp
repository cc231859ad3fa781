// libFuzzer entry: every input is scanned in place, where nothing follows its
// last byte, and every property of the views is checked, with comments and
// blanks as tokens and without.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exprlex/exprlex.hpp"
#include "invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static exprlex::tokenizer reused;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem = invariants::check_scan(text, reused);
    if (problem.empty()) {
        // With comments and blanks as tokens too: every byte in one token.
        problem = invariants::check_scan_options(text);
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
