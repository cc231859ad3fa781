// Quoted strings: a body between single quotes, with backslash escapes. A
// backslash and the character after it are a pair, whatever that character
// is: it neither closes the string nor begins another pair.
#pragma once

#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/runs.hpp"

namespace exprlex {
namespace detail {

// Called only on a single quote, with from in the body after it and no
// backslash before from that escapes from; escape_seen tells whether the
// body holds a backslash before from.
inline batch_entry read_quoted(cursor& c, const char* from, bool escape_seen) noexcept {
    const char* body = c.p + 1;
    const char* p = from;
    while (!c.at_end(p)) {
        // Plain characters go eight at a time while eight remain.
        if (c.end - p >= 8) {
            const std::size_t n = plain_run8(p);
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
            p = c.at_end(p + 1) ? c.end : p + 2;
        } else {
            ++p;
        }
    }

    const std::size_t length = static_cast<std::size_t>(p - body);
    if (c.at_end(p)) {
        // Unterminated: the raw body, and nothing after it to scan.
        c.p = c.end;
        return batch_entry::of(body, length, token_kind::string_error);
    }
    // The view is the raw body; its value differs only when it holds an escape.
    c.p = p + 1;
    return batch_entry::of(body, length, token_kind::string, escape_seen);
}

// Called only on a single quote.
inline batch_entry read_quoted(cursor& c) noexcept {
    // A quote that is the last character of the text cannot open a literal.
    if (c.at_end(c.p + 1)) {
        const char* quote = c.p;
        c.p = c.end;
        return batch_entry::of(quote, 1, token_kind::string_error);
    }
    return read_quoted(c, c.p + 1, false);
}

// A string that a block of the bulk path leaves open.
struct open_string {
    // Its body so far ends in an odd run of backslashes, which escapes the
    // next block's first byte.
    bool escape_next = false;
    // Its body so far holds a backslash.
    bool escaped = false;
};

}  // namespace detail
}  // namespace exprlex
