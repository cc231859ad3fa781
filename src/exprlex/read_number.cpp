#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a decimal digit or '.'.
void tokenizer::read_number() {
    const char* start = cursor_;
    const char* p = cursor_;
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
            p = detail::skip_run(p + 1, text_end_, detail::digit_run8, chars::is_decimal);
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
    // under the cursor.
    if (malformed) {
        append([&](token& t) { t.assign_error(token_kind::number_error, start, p, text_begin_); });
    } else {
        append([&](token& t) { t.assign_number(start, p, text_begin_); });
    }
}

}  // namespace exprlex
