// Quoted strings: a body between single quotes, with backslash escapes.
#pragma once

#include "exprlex/detail/words.hpp"
#include "exprlex/scanner.hpp"

namespace exprlex {

// Called only on a single quote.
inline void scanner::read_quoted(entry& e) noexcept {
    const char* body_begin = cursor_ + 1;

    // A quote that is the last character of the text cannot open a literal.
    if (at_end(body_begin)) {
        e = {cursor_, 1, token_kind::string_error, false};
        cursor_ = end_;
        return;
    }

    read_quoted(e, body_begin, false);
}

// Called only on a single quote, with from in the body after it and no
// backslash before from that escapes from; escape_seen tells whether the
// body holds a backslash before from.
inline void scanner::read_quoted(entry& e, const char* from, bool escape_seen) noexcept {
    const char* body_begin = cursor_ + 1;
    const char* p = from;
    // Find the closing quote. A backslash and the character after it are
    // taken as a pair: the escaped character, whatever it is, neither closes
    // the literal nor begins another escape.
    while (!at_end(p)) {
        // Plain characters go eight at a time while eight remain.
        if (end_ - p >= 8) {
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
            p = at_end(p + 1) ? end_ : p + 2;
        } else {
            ++p;
        }
    }

    const std::size_t length = static_cast<std::size_t>(p - body_begin);
    if (at_end(p)) {
        // Unterminated: the raw body, and nothing after it to scan.
        e = {body_begin, length, token_kind::string_error, false};
        cursor_ = end_;
        return;
    }
    // The view is the raw body; its value differs only when it holds an escape.
    e = {body_begin, length, token_kind::string, escape_seen};
    // Past the closing quote.
    cursor_ = p + 1;
}

}  // namespace exprlex
