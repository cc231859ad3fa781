// Two translation units include the single header and are linked into one
// program: it links only if every definition in the header is inline, and each
// inline function then has one address in the whole program.
#include <cstdio>

#include "odr.hpp"

namespace odr {

view from_b(const std::string& text) {
    exprlex::tokenizer lexer;
    lexer.tokenize(text);
    return {&exprlex::kind_name,
            &exprlex::locate,
            &exprlex::chars::unescape_in_place,
            &exprlex::tokenizer::tokenize,
            &exprlex::scanner::position,
            &exprlex::line_index::locate,
            &exprlex::count_units,
            list(lexer)};
}

}  // namespace odr

int main() {
    const std::string text = "x := 'a\\tb' <= 1.5e3 # c\n ; y <> $";
    const odr::view a = odr::from_a(text);
    const odr::view b = odr::from_b(text);
    int failures = 0;
    const auto expect = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "the two translation units differ: %s\n", what);
            ++failures;
        }
    };
    expect(a.kind_name == b.kind_name, "address of kind_name");
    expect(a.locate == b.locate, "address of locate");
    expect(a.unescape == b.unescape, "address of unescape_in_place");
    expect(a.tokenize == b.tokenize, "address of tokenizer::tokenize");
    expect(a.scanner_position == b.scanner_position, "address of scanner::position");
    expect(a.line_index_locate == b.line_index_locate, "address of line_index::locate");
    expect(a.count_units == b.count_units, "address of count_units");
    expect(a.listing == b.listing, "tokens");
    expect(a.listing.find("string:6:a\tb;") != std::string::npos, "the string token");
    expect(a.listing.find("error:") != std::string::npos, "the error token at the end");
    return failures == 0 ? 0 : 1;
}
