// Operators: the eight two-character forms, and every operator character alone.
#pragma once

#include "exprlex/detail/batch.hpp"
#include "exprlex/token.hpp"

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

// Called only on an operator character.
inline batch_entry read_operator(cursor& c) noexcept {
    const char* p = c.p;
    // Pairs are taken greedily, with no look-ahead past the second character.
    if (!c.at_end(p + 1)) {
        const token_kind kind = pair_kind(p[0], p[1]);
        if (kind != token_kind::none) {
            c.p = p + 2;
            return batch_entry::of(p, 2, kind);
        }
    }
    // ';' shares its code with the end of the text, '&' and '|' are symbols,
    // and '<', '=' and '>' alone have the codes of less, equal and greater.
    c.p = p + 1;
    return batch_entry::of(p, 1, operator_kind(*p));
}

}  // namespace detail
}  // namespace exprlex
