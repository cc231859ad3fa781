#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a single quote.
void tokenizer::read_quoted() {
    const char* body_begin = cursor_ + 1;

    // A quote that is the last character of the text cannot open a literal.
    if (text_end_ - cursor_ < 2) {
        append([&](token& t) {
            t.assign_error(token_kind::string_error, cursor_, text_end_, text_begin_);
        });
        return;
    }

    const char* p = body_begin;
    bool escape_seen = false;
    // Find the closing quote. A backslash and the character after it are
    // taken as a pair: the escaped character, whatever it is, neither closes
    // the literal nor begins another escape.
    while (!at_end(p)) {
        // Plain characters go eight at a time while eight remain.
        if (text_end_ - p >= 8) {
            const std::size_t n = detail::plain_run8(p);
            p += n;
            if (n == 8) {
                continue;
            }
        }
        if (*p == '\'') {
            break;
        }
        if (*p == '\\') {
            escape_seen = true;
            // A backslash that is the last character escapes nothing and
            // leaves the literal open.
            p = at_end(p + 1) ? text_end_ : p + 2;
        } else {
            ++p;
        }
    }

    if (at_end(p)) {
        // Unterminated: the raw body, escapes unresolved.
        cursor_ = p;
        append([&](token& t) {
            t.assign_error(token_kind::string_error, body_begin, p, text_begin_);
        });
        return;
    }

    // The body is copied once, straight into the token; only literals with
    // escapes pay for the clean-up pass over that copy.
    append([&](token& t) {
        t.assign_string(body_begin, p, text_begin_);
        if (escape_seen) {
            chars::unescape_in_place(t.text);
        }
    });
    // Past the closing quote.
    cursor_ = p + 1;
}

}  // namespace exprlex
