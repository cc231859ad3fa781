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

// Called only with c.p on a character that is no blank and opens no comment:
// scans the token there into e and leaves c after it.
inline void read_language_token(cursor& c, batch_entry& e) noexcept {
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
}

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
    read_language_token(c, e);
    return true;
}

// The option bits of scan_options, as the template arguments of the paths.
constexpr unsigned with_comments = static_cast<unsigned>(scan_options::comments);
constexpr unsigned with_blanks = static_cast<unsigned>(scan_options::blanks);

// As read_token, with comments and runs of blanks handed out as tokens of
// their own where Options asks for them, and skipped one by one where not.
template <unsigned Options>
inline bool read_token(cursor& c, batch_entry& e) noexcept {
    if constexpr (Options == 0) {
        return read_token(c, e);
    } else {
        for (;;) {
            if (c.at_end()) {
                return false;
            }
            const char ch = *c.p;
            if (chars::is_blank(ch)) {
                const batch_entry run = read_blanks(c);
                if constexpr ((Options & with_blanks) != 0) {
                    e = run;
                    return true;
                }
                continue;
            }
            if (ch == '#' || ch == '/') {
                if (const char* start = read_comment(c)) {
                    if constexpr ((Options & with_comments) != 0) {
                        e = batch_entry::of(start, static_cast<std::size_t>(c.p - start),
                                            token_kind::comment);
                        return true;
                    }
                    continue;
                }
            }
            read_language_token(c, e);
            return true;
        }
    }
}

}  // namespace detail
}  // namespace exprlex
