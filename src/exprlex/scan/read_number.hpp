// Numbers: digits with at most one '.', and exponent letters with a sign.
#pragma once

#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/scanner.hpp"

namespace exprlex {

// Called only on a decimal digit or '.'.
inline void scanner::read_number(entry& e) noexcept {
    read_number(e, cursor_);
}

// Called only with nothing but decimal digits from the cursor up to from.
inline void scanner::read_number(entry& e, const char* from) noexcept {
    const char* start = cursor_;
    const char* p = from;
    // These flags are only ever set within one number, never cleared.
    bool dot_seen = false;
    bool exponent_seen = false;
    bool exponent_sign_seen = false;
    bool exponent_digit_seen = false;

    bool malformed = false;
    while (!at_end(p)) {
        const char ch = *p;
        if (chars::is_decimal(ch)) {
            // Digits are taken anywhere, a whole run at once; after an exponent
            // letter they close the window for its sign.
            exponent_digit_seen = exponent_digit_seen || exponent_seen;
            p = detail::skip_run(p + 1, end_, detail::digit_run8, chars::is_decimal);
            continue;
        } else if (ch == '.') {
            if (dot_seen) {
                malformed = true;
                break;
            }
            dot_seen = true;
        } else if (chars::is_alpha(ch) && chars::same_letter('e', ch)) {
            // An exponent letter needs a sign or a digit after it; any number
            // of them may be taken. Only letters are worth the case-folding
            // call, since nothing else folds to 'e'.
            if (at_end(p + 1) || !(chars::is_sign_char(p[1]) || chars::is_decimal(p[1]))) {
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
        ++p;
    }
    cursor_ = p;
    // A malformed number keeps what was taken; the offending character is left
    // under the cursor, where scanning goes on.
    e = {start, static_cast<std::size_t>(p - start),
         malformed ? token_kind::number_error : token_kind::number, false};
}

}  // namespace exprlex
