#include <utility>

#include "exprlex/tokenizer.hpp"

namespace exprlex {

namespace {

// The kind of a two-character operator, or none when the pair is not one.
token_kind pair_kind(char c0, char c1) {
    switch (c0) {
        case '<':
            if (c1 == '=')
                return token_kind::less_equal;
            if (c1 == '>')
                return token_kind::not_equal;
            if (c1 == '<')
                return token_kind::shift_left;
            break;
        case '>':
            if (c1 == '=')
                return token_kind::greater_equal;
            if (c1 == '>')
                return token_kind::shift_right;
            break;
        case '!':
            if (c1 == '=')
                return token_kind::not_equal;
            break;
        case '=':
            if (c1 == '=')
                return token_kind::equal;
            break;
        case ':':
            if (c1 == '=')
                return token_kind::assign;
            break;
        default: break;
    }
    return token_kind::none;
}

}  // namespace

// Called only on an operator character.
void tokenizer::read_operator() {
    token t;
    // Pairs are taken greedily, with no look-ahead past the second character.
    if (!at_end(cursor_ + 1)) {
        const token_kind kind = pair_kind(cursor_[0], cursor_[1]);
        if (kind != token_kind::none) {
            t.assign_operator(kind, cursor_, cursor_ + 2, text_begin_);
            tokens_.push_back(std::move(t));
            cursor_ += 2;
            return;
        }
    }

    const char c = *cursor_;
    if (c == '&' || c == '|') {
        t.assign_symbol(cursor_, cursor_ + 1, text_begin_);
    } else if (c == ';') {
        t.assign_operator(token_kind::end_of_input, cursor_, cursor_ + 1, text_begin_);
    } else {
        // '<', '=' and '>' alone have the codes of less, equal and greater.
        const auto code = static_cast<token_kind>(static_cast<unsigned char>(c));
        t.assign_operator(code, cursor_, cursor_ + 1, text_begin_);
    }
    tokens_.push_back(std::move(t));
    ++cursor_;
}

}  // namespace exprlex
