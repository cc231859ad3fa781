// Operators: the eight two-character forms, and every operator character alone.
#pragma once

#include "exprlex/scanner.hpp"

namespace exprlex {

namespace detail {

// The kind of a two-character operator, or none when the pair is not one.
constexpr token_kind pair_kind(char c0, char c1) noexcept {
    // Every pair ends in '=', '<' or '>'; most operators are followed by
    // something else, so that is tested first.
    if (c1 == '=') {
        switch (c0) {
            case '<': return token_kind::less_equal;
            case '>': return token_kind::greater_equal;
            case '!': return token_kind::not_equal;
            case '=': return token_kind::equal;
            case ':': return token_kind::assign;
            default: return token_kind::none;
        }
    }
    if (c1 == '>') {
        return c0 == '<'   ? token_kind::not_equal
               : c0 == '>' ? token_kind::shift_right
                           : token_kind::none;
    }
    if (c1 == '<' && c0 == '<') {
        return token_kind::shift_left;
    }
    return token_kind::none;
}

}  // namespace detail

// Called only on an operator character.
inline void scanner::read_operator(entry& e) noexcept {
    const char* p = cursor_;
    // Pairs are taken greedily, with no look-ahead past the second character.
    if (!at_end(p + 1)) {
        const token_kind kind = detail::pair_kind(p[0], p[1]);
        if (kind != token_kind::none) {
            e = {p, 2, kind, false};
            cursor_ = p + 2;
            return;
        }
    }
    // ';' shares its code with the end of the text, '&' and '|' are symbols,
    // and '<', '=' and '>' alone have the codes of less, equal and greater.
    e = {p, 1, operator_kind(*p), false};
    cursor_ = p + 1;
}

}  // namespace exprlex
