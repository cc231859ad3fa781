// Comments: '#' or "//" to the end of the line, and "/*" to the first "*/",
// without nesting. No token comes of them unless the scan asks for comments,
// and one left unclosed runs quietly to the end of the text. The bulk path finds the comments
// inside a block in its masks; one that goes on past a block is carried here.
#pragma once

#include <cstdint>
#include <cstring>

#include "exprlex/bits.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/blanks.hpp"

namespace exprlex {
namespace detail {

enum class comment_kind : unsigned char { none, line, block };

// What two characters open: a kind of comment and the opener's length.
struct comment_opener {
    comment_kind kind;
    unsigned length;
};

// '#' opens a line comment on its own; '/' opens one only with a second
// character, '/' for a line comment and '*' for a block comment.
constexpr comment_opener comment_opens(char c0, char c1) noexcept {
    if (c0 == '#') {
        return {comment_kind::line, 1};
    }
    if (c0 == '/' && c1 == '/') {
        return {comment_kind::line, 2};
    }
    if (c0 == '/' && c1 == '*') {
        return {comment_kind::block, 2};
    }
    return {comment_kind::none, 0};
}

// A line feed closes a line comment, which takes it in; "*/" closes a block
// comment. The characters of the opener never count towards the closer.
constexpr bool comment_closes(char c0, char c1, comment_kind kind) noexcept {
    return (kind == comment_kind::line && c0 == '\n') ||
           (kind == comment_kind::block && c0 == '*' && c1 == '/');
}

constexpr unsigned closer_length(comment_kind kind) noexcept {
    return kind == comment_kind::line ? 1 : 2;
}

// Where the closer of a comment of the given kind begins, from p on, or end
// when the comment runs to the end of the text.
inline const char* find_closer(const char* p, const char* end, comment_kind kind) noexcept {
    // Both closers begin with one known character, which memchr finds fast.
    const char first = kind == comment_kind::line ? '\n' : '*';
    while (p != end) {
        const void* hit = std::memchr(p, first, static_cast<std::size_t>(end - p));
        if (hit == nullptr) {
            break;
        }
        p = static_cast<const char*>(hit);
        // At the last character there is nothing after it to complete "*/".
        if (comment_closes(p[0], p + 1 == end ? '\0' : p[1], kind)) {
            return p;
        }
        ++p;
    }
    return end;
}

// Moves c past a run of comments and the blanks between and after them, if
// it stands on a comment; as a loop, so that the stack does not grow with
// the number of comments.
inline void skip_comments(cursor& c) noexcept {
    for (;;) {
        // An opener needs two characters, so a final '#' or '/' opens nothing.
        if (c.at_end() || c.at_end(c.p + 1)) {
            return;
        }
        const comment_opener opener = comment_opens(c.p[0], c.p[1]);
        if (opener.kind == comment_kind::none) {
            return;
        }
        c.p = find_closer(c.p + opener.length, c.end, opener.kind);
        if (c.at_end()) {
            return;
        }
        c.p += closer_length(opener.kind);
        skip_blanks(c);
    }
}

// Called only with c.p on a character that may open a comment: moves c past
// the comment that opens there, up to its line feed or past its "*/", and
// returns where it began, or null, with c unmoved, when none opens there.
inline const char* read_comment(cursor& c) noexcept {
    // An opener needs two characters, so a final '#' or '/' opens nothing.
    if (c.at_end() || c.at_end(c.p + 1)) {
        return nullptr;
    }
    const comment_opener opener = comment_opens(c.p[0], c.p[1]);
    if (opener.kind == comment_kind::none) {
        return nullptr;
    }
    const char* start = c.p;
    const char* closer = find_closer(c.p + opener.length, c.end, opener.kind);
    c.p = closer == c.end || opener.kind == comment_kind::line ? closer : closer + 2;
    return start;
}

// A comment that a block of the bulk path leaves open: its kind, and for a
// block comment what the block's last byte means to the next block's first.
struct open_comment {
    comment_kind kind = comment_kind::none;
    // The next block's first byte is the '*' of the opener, which closes nothing.
    bool opener_star_next = false;
    // The block's last byte is a '*' after the opener, which a '/' first in
    // the next block closes.
    bool star_last = false;
};

// The comment of the given kind that opens at bit o of a block and is still
// open at its end; closer_star marks each '*' of the block that a '/' follows.
inline open_comment comment_left_open(comment_kind kind, unsigned o,
                                      std::uint64_t closer_star) noexcept {
    if (kind != comment_kind::block) {
        return {kind, false, false};
    }
    // A block comment's '*' after its '/' at o closes nothing.
    return {kind, o == 63, (closer_star >> 63) != 0 && o + 1 < 63};
}

// Where the scan goes on after a comment that an earlier block left open,
// looked for 64 bytes at a time by its closer alone while a block's reach
// is left, and what is still open then.
struct comment_skip {
    const char* resume;
    open_comment still_open;
};

// Called only with q the start of the block after the one that left c open.
// Finder::comment_closers(q, kind) gives the bits of a block's closers: its
// line feeds for a line comment; for a block comment each '*' that a '/'
// follows.
template <class Finder>
EXPRLEX_BULK_INLINE comment_skip skip_open_comment(const char* q, const char* end,
                                                   open_comment c) noexcept {
    for (; end - q >= block_reach; q += block_size) {
        const std::uint64_t found = Finder::comment_closers(q, c.kind);
        // Bit k when the comment's last byte is byte k: a block comment's '/'
        // is the byte after its '*', which is the first byte when the last
        // block ended on the '*'; the opener's own '*' closes nothing.
        const std::uint64_t close =
            c.kind == comment_kind::line
                ? found
                : ((c.opener_star_next ? found & ~std::uint64_t{1} : found) << 1) |
                      std::uint64_t{c.star_last};
        c.opener_star_next = false;
        if (close != 0) {
            return {q + low_bit(close) + 1, open_comment{}};
        }
        c.star_last = c.kind == comment_kind::block && (found >> 63) != 0;
    }
    return {q, c};
}

// Called only with p where the bulk path stopped inside the open comment c:
// where the scan goes on, after the comment's closer or at the end.
inline const char* finish_open_comment(const char* p, const char* end, open_comment c) noexcept {
    // The '*' that ended the last block may close the comment with a '/' at p;
    // the opener's own '*' at p closes nothing.
    const char* from = c.opener_star_next ? p + 1 : c.star_last ? p - 1 : p;
    const char* closer = find_closer(from, end, c.kind);
    return closer == end ? end : closer + closer_length(c.kind);
}

// As finish_open_comment, but where the comment itself ends: at the line
// feed of a line comment, which is left to the blanks after it.
inline const char* open_comment_end(const char* p, const char* end, open_comment c) noexcept {
    const char* from = c.opener_star_next ? p + 1 : c.star_last ? p - 1 : p;
    const char* closer = find_closer(from, end, c.kind);
    return closer == end || c.kind == comment_kind::line ? closer : closer + 2;
}

}  // namespace detail
}  // namespace exprlex
