// One step of the plain path: blanks and comments skipped, then the scanner
// of the character under the cursor, in the order of the rules.
#pragma once

#include "exprlex/chars.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/blanks.hpp"
#include "exprlex/scan/comments.hpp"
#include "exprlex/scan/numbers.hpp"
#include "exprlex/scan/operators.hpp"
#include "exprlex/scan/strings.hpp"
#include "exprlex/scan/symbols.hpp"

namespace exprlex {
namespace detail {

// Scans at most one token into e and leaves c after it; false when only
// blanks and comments were left.
inline bool read_token(cursor& c, batch_entry& e) noexcept {
    skip_blanks(c);
    if (c.at_end()) {
        return false;
    }
    // Only '#' and '/' can open a comment.
    if (*c.p == '#' || *c.p == '/') {
        skip_comments(c);
        if (c.at_end()) {
            return false;
        }
    }

    const char ch = *c.p;
    if (chars::is_operator_start(ch)) {
        e = read_operator(c);
    } else if (chars::is_alpha(ch)) {
        e = read_symbol(c);
    } else if (chars::is_decimal(ch) || ch == '.') {
        e = read_number(c);
    } else if (ch == '\'') {
        e = read_quoted(c);
    } else {
        // No scanner claims the character. The token shows it with the one
        // after it, when there is one, and scanning goes on at that one.
        const char* p = c.p;
        e = batch_entry::of(p, c.at_end(p + 1) ? 1u : 2u, token_kind::error);
        c.p = p + 1;
    }
    return true;
}

}  // namespace detail
}  // namespace exprlex
