#include <string>
#include <utility>

#include "exprlex/chars.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a single quote.
void tokenizer::read_quoted() {
    const char* body_begin = cursor_ + 1;
    token t;

    // A quote that is the last character of the text cannot open a literal.
    if (text_end_ - cursor_ < 2) {
        t.assign_error(token_kind::string_error, cursor_, text_end_, text_begin_);
        tokens_.push_back(std::move(t));
        return;
    }

    ++cursor_;
    bool escape_seen = false;
    bool escape_pending = false;
    // Find the closing quote; an escaped character, whatever it is, neither
    // closes the literal nor begins another escape.
    while (!at_end(cursor_)) {
        const char c = *cursor_;
        if (escape_pending) {
            escape_pending = false;
        } else if (c == '\\') {
            escape_seen = true;
            escape_pending = true;
        } else if (c == '\'') {
            break;
        }
        ++cursor_;
    }

    if (at_end(cursor_)) {
        // Unterminated: the raw body, escapes unresolved.
        t.assign_error(token_kind::string_error, body_begin, cursor_, text_begin_);
        tokens_.push_back(std::move(t));
        return;
    }

    if (!escape_seen) {
        t.assign_string(body_begin, cursor_, text_begin_);
    } else {
        // Only literals with escapes pay for the copy and the clean-up.
        std::string parsed_string(body_begin, cursor_);
        chars::unescape_in_place(parsed_string);
        t.assign_string(parsed_string, static_cast<std::size_t>(body_begin - text_begin_));
    }
    tokens_.push_back(std::move(t));
    ++cursor_;
}

}  // namespace exprlex
