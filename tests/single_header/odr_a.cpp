#include "odr.hpp"

namespace odr {

view from_a(const std::string& text) {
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
