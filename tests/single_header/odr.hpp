// What each of the two translation units that include the single header shows
// the other: the addresses of its inline functions and the tokens it makes.
#pragma once

#include <string>

#include "exprlex/exprlex.hpp"

namespace odr {

struct view {
    decltype(&exprlex::kind_name) kind_name;
    exprlex::position (*locate)(std::string_view, std::size_t);
    decltype(&exprlex::chars::unescape_in_place) unescape;
    decltype(&exprlex::tokenizer::tokenize) tokenize;
    decltype(&exprlex::scanner::position) scanner_position;
    exprlex::position (exprlex::line_index::*line_index_locate)(std::size_t,
                                                                exprlex::text_unit) const;
    decltype(&exprlex::count_units) count_units;
    std::string listing;
};

// The view from the first translation unit, and from the second.
view from_a(const std::string& text);
view from_b(const std::string& text);

// Each token as "kind:offset:text;", so two runs compare as one string.
inline std::string list(const exprlex::tokenizer& lexer) {
    std::string out;
    for (const exprlex::token& t : lexer.tokens()) {
        out += exprlex::kind_name(t.kind);
        out += ':' + std::to_string(t.offset) + ':' + t.text + ';';
    }
    return out;
}

}  // namespace odr
