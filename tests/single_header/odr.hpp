// What each of the two translation units that include the single header shows
// the other: the addresses of its inline functions and the tokens it makes.
#pragma once

#include <string>

#include "exprlex/exprlex.hpp"

namespace odr {

struct view {
    const char* (*kind_name)(exprlex::token_kind);
    exprlex::position (*locate)(const std::string&, std::size_t);
    void (*unescape)(std::string&);
    bool (exprlex::tokenizer::*tokenize)(const std::string&);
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
