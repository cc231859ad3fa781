#include <utility>

#include "exprlex/chars.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a decimal digit or '.'.
void tokenizer::read_number() {
    const char* start = cursor_;
    // These flags are only ever set within one number, never cleared.
    bool dot_seen = false;
    bool exponent_seen = false;
    bool exponent_sign_seen = false;
    bool exponent_digit_seen = false;
    token t;

    bool malformed = false;
    while (!at_end(cursor_)) {
        const char ch = *cursor_;
        if (chars::is_decimal(ch)) {
            // Digits are taken anywhere; after an exponent letter they close
            // the window for its sign.
            exponent_digit_seen = exponent_digit_seen || exponent_seen;
        } else if (ch == '.') {
            if (dot_seen) {
                malformed = true;
                break;
            }
            dot_seen = true;
        } else if (chars::same_letter('e', ch)) {
            // An exponent letter needs a sign or a digit after it; any number
            // of them may be taken.
            if (at_end(cursor_ + 1)) {
                malformed = true;
                break;
            }
            const char next = cursor_[1];
            if (!chars::is_sign_char(next) && !chars::is_decimal(next)) {
                malformed = true;
                break;
            }
            exponent_seen = true;
        } else if (exponent_seen && !exponent_digit_seen && chars::is_sign_char(ch)) {
            if (exponent_sign_seen) {
                malformed = true;
                break;
            }
            exponent_sign_seen = true;
        } else {
            break;
        }
        ++cursor_;
    }

    // A malformed number keeps what was taken; the offending character is left
    // under the cursor.
    if (malformed) {
        t.assign_error(token_kind::number_error, start, cursor_, text_begin_);
    } else {
        t.assign_number(start, cursor_, text_begin_);
    }
    tokens_.push_back(std::move(t));
}

}  // namespace exprlex
