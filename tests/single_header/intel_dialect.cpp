// The single header built in the Intel assembler dialect, which a user's
// build may choose: every bulk path must assemble there and give the tokens
// of the plain path.
#include <cstdio>
#include <string>

#include "exprlex/exprlex.hpp"

namespace {

std::string listing(const std::string& text, exprlex::detail::scan_path path) {
    exprlex::scanner scanner(text, path);
    exprlex::token_view t;
    std::string out;
    while (scanner.next(t)) {
        out += std::to_string(static_cast<int>(t.kind)) + ':' + std::to_string(t.offset) + ':';
        out.append(t.text.data(), t.text.size());
        out += ';';
    }
    return out;
}

}  // namespace

int main() {
    using exprlex::detail::scan_path;
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "name_" + std::to_string(i) + " <= 1.5e3 + 'it\\'s' # note\n/* b */ (x) ";
    }
    const std::string plain = listing(text, scan_path::plain);
    int failures = 0;
    for (scan_path path : {scan_path::blocks, scan_path::sse2, scan_path::avx2}) {
        if (exprlex::detail::path_supported(path) && listing(text, path) != plain) {
            std::fprintf(stderr, "path %d differs from the plain path\n", static_cast<int>(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
