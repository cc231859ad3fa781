#include "exprlex/tokenizer.hpp"

namespace exprlex {

namespace {

// The kind of a two-character operator, or none when the pair is not one.
token_kind pair_kind(char c0, char c1) {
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

}  // namespace

// Called only on an operator character.
void tokenizer::read_operator() {
    const char* p = cursor_;
    // Pairs are taken greedily, with no look-ahead past the second character.
    if (!at_end(p + 1)) {
        const token_kind kind = pair_kind(p[0], p[1]);
        if (kind != token_kind::none) {
            append([&](token& t) { t.assign_operator(kind, p, p + 2, text_begin_); });
            cursor_ = p + 2;
            return;
        }
    }

    const char c = *p;
    if (c == '&' || c == '|') {
        append([&](token& t) { t.assign_symbol(p, p + 1, text_begin_); });
    } else {
        // ';' shares its code with the end of the text; '<', '=' and '>' alone
        // have the codes of less, equal and greater.
        const token_kind kind = c == ';' ? token_kind::end_of_input
                                         : static_cast<token_kind>(static_cast<unsigned char>(c));
        append([&](token& t) { t.assign_operator(kind, p, p + 1, text_begin_); });
    }
    cursor_ = p + 1;
}

}  // namespace exprlex
