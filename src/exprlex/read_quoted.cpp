#include <cstddef>
#include <string>

#include "exprlex/chars.hpp"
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
    bool escape_pending = false;
    // Find the closing quote; an escaped character, whatever it is, neither
    // closes the literal nor begins another escape.
    while (!at_end(p)) {
        const char c = *p;
        if (escape_pending) {
            escape_pending = false;
        } else if (c == '\\') {
            escape_seen = true;
            escape_pending = true;
        } else if (c == '\'') {
            break;
        }
        ++p;
    }

    if (at_end(p)) {
        // Unterminated: the raw body, escapes unresolved.
        cursor_ = p;
        append([&](token& t) {
            t.assign_error(token_kind::string_error, body_begin, p, text_begin_);
        });
        return;
    }

    if (!escape_seen) {
        append([&](token& t) { t.assign_string(body_begin, p, text_begin_); });
    } else {
        // Only literals with escapes pay for the copy and the clean-up.
        std::string parsed_string(body_begin, p);
        chars::unescape_in_place(parsed_string);
        const auto offset = static_cast<std::size_t>(body_begin - text_begin_);
        append([&](token& t) { t.assign_string(parsed_string, offset); });
    }
    // Past the closing quote.
    cursor_ = p + 1;
}

}  // namespace exprlex
