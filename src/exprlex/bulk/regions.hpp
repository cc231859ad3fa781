// Stage 2 of the bulk path: the strings and comments of a block. It marks
// the bytes inside them, the quotes of each string, and what the block
// leaves open for the next: a string, or a comment, which it skips to its
// closer so that no block begins inside one.
#pragma once

#include <cstdint>

#include "exprlex/bits.hpp"
#include "exprlex/bulk/carry.hpp"
#include "exprlex/bulk/classify.hpp"

namespace exprlex {
namespace detail {

struct block_regions {
    // Bytes inside strings and comments, quotes and comment marks included,
    // and the bytes taken before this stage.
    std::uint64_t inside = 0;
    // The quotes of each string that opens and closes in the block.
    std::uint64_t string_first = 0;
    std::uint64_t string_last = 0;
    // The closing quote of each string whose body holds a backslash.
    std::uint64_t escaped = 0;
    // A string that an earlier block left open closes in this one: its
    // opening quote, where in the block its closing quote is, and whether
    // its body holds a backslash.
    const char* closed_string = nullptr;
    unsigned closed_at = 0;
    bool closed_escaped = false;
    // The block is inside a string from end to end.
    bool all_string = false;
    // Where the next block begins: just after a comment left open, which is
    // skipped to its closer as soon as it is found open, or the block's end.
    std::size_t advance = block_size;
    // The first and the last byte of each comment that opens and closes in
    // the block, a line comment's last byte the one before its line feed.
    std::uint64_t comment_first = 0;
    std::uint64_t comment_last = 0;
    // A comment left open at the block's end: where it begins, and where it
    // ends (at a line comment's line feed) when skipping found its closer.
    const char* open_comment = nullptr;
    const char* open_comment_end = nullptr;
};

// A comment opens at the bit o of the block at p and is open at its end:
// carry holds it, and it is skipped by its closer alone, 64 bytes at a time,
// so that the next block begins after it; still open past the bytes that
// blocks may read, carry holds it for the plain scanner.
template <class Path>
EXPRLEX_BULK_INLINE void leave_comment_open(const char* p, const char* end, comment_kind kind,
                                            unsigned o, std::uint64_t closer_star, block_regions& r,
                                            block_carry& carry) noexcept {
    carry.open = block_carry::open_kind::comment;
    carry.start = p + o;
    const comment_skip skip =
        skip_open_comment<Path>(p + block_size, end, comment_left_open(kind, o, closer_star));
    r.advance = static_cast<std::size_t>(skip.resume - p);
    carry.comment = skip.still_open;
    r.open_comment = p + o;
    if (skip.still_open.kind == comment_kind::none) {
        carry.open = block_carry::open_kind::nothing;
        r.open_comment_end = skip.resume - (kind == comment_kind::line ? 1 : 0);
    }
}

// The comments of a block with no string in it or left open into it, each
// as if there were no other: false when a comment opens inside another of
// the other kind, or where "/*/" or "*/*" leave a byte to either of two
// comments, for only a scan in order tells those apart.
template <class Path>
EXPRLEX_BULK_INLINE bool comments_alone(const char* p, const char* end, const block_masks& m,
                                        block_regions& r, block_carry& carry) noexcept {
    // The '/' of each "*/", when it lies in the block.
    const std::uint64_t closers = m.closer_star << 1;
    if (((m.closer_star & (m.block_slash << 1)) | (closers & m.block_slash)) != 0) {
        return false;
    }
    // Line comments: in each line, from its first opener to its line feed.
    // Subtracting a line's first bit from its openers and line feeds borrows
    // up to the first of them, and subtracting an opener from the line feeds
    // borrows up to the next.
    const std::uint64_t line_open = m.hash | (m.comment_slash & ~m.block_slash);
    const std::uint64_t line_firsts = (m.line_feed << 1) | 1;
    const std::uint64_t line_marks = line_open | m.line_feed;
    const std::uint64_t line_starts = (line_marks ^ (line_marks - line_firsts)) & line_open;
    const std::uint64_t line_spans = m.line_feed ^ (m.line_feed - line_starts);
    // Block comments, the same way between closers.
    const std::uint64_t stretch_firsts = (closers << 1) | 1;
    const std::uint64_t block_marks = m.block_slash | closers;
    const std::uint64_t block_starts =
        (block_marks ^ (block_marks - stretch_firsts)) & m.block_slash;
    const std::uint64_t block_spans = closers ^ (closers - block_starts);
    // Each holds the other's starts when a comment opens inside the other.
    if ((line_starts & block_spans) != 0 || (block_starts & line_spans) != 0) {
        return false;
    }
    r.inside |= line_spans | block_spans;
    r.comment_first = line_starts | block_starts;
    r.comment_last = ((line_spans & m.line_feed) >> 1) | (block_spans & closers);
    if ((line_spans >> 63) != 0 && (m.line_feed >> 63) == 0) {
        const unsigned o = high_bit(line_starts);
        r.comment_first &= ~(std::uint64_t{1} << o);
        leave_comment_open<Path>(p, end, comment_kind::line, o, 0, r, carry);
    } else if ((block_spans >> 63) != 0 && (closers >> 63) == 0) {
        const unsigned o = high_bit(block_starts);
        r.comment_first &= ~(std::uint64_t{1} << o);
        leave_comment_open<Path>(p, end, comment_kind::block, o, m.closer_star, r, carry);
    }
    return true;
}

// The quotes of a block that open or close strings, with what an earlier
// block left open: a quote that an odd run of backslashes escapes does
// neither, and an odd run before the block escapes its first byte (a quote,
// or the first of more backslashes, which then begin no run of their own).
struct string_quotes {
    std::uint64_t quotes;
    // An odd run of backslashes ends the block, which escapes the next one's
    // first byte should a string's body hold it.
    bool odd_run_at_end;
};

EXPRLEX_BULK_INLINE string_quotes quotes_of(const block_masks& m,
                                            const block_carry& carry) noexcept {
    std::uint64_t backslash = m.backslash;
    std::uint64_t escaped_first = 0;
    if (carry.open == block_carry::open_kind::string && carry.string.escape_next) {
        if ((backslash & 1) != 0) {
            backslash &= ~std::uint64_t{1};
        } else {
            escaped_first = 1;
        }
    }
    return {unescaped(m.quote, backslash) & ~escaped_first, odd_run_at_top(backslash)};
}

// The string that an earlier block left open closes at bit c.
EXPRLEX_BULK_INLINE void close_carried_string(const block_masks& m, unsigned c, block_regions& r,
                                              block_carry& carry) noexcept {
    r.closed_string = carry.start;
    r.closed_at = c;
    r.closed_escaped = carry.string.escaped || (m.backslash & below_bit(c)) != 0;
    carry.open = block_carry::open_kind::nothing;
}

// A string opens at bit o of the block at p and is open at its end; the
// backslashes of its body so far are body_backslashes.
EXPRLEX_BULK_INLINE void leave_string_open(const char* p, unsigned o,
                                           std::uint64_t body_backslashes, bool odd_run_at_end,
                                           block_carry& carry) noexcept {
    carry.open = block_carry::open_kind::string;
    carry.start = p + o;
    carry.string = {odd_run_at_end, body_backslashes != 0};
}

// The strings of a block with no comment opener outside the word taken
// before, by the parity of its quotes: each opens or closes one, so the
// parity up to a bit tells whether it is in a string, from its opening quote
// to the end of its body. False, with nothing done, when a quote taken as
// escaped lies outside every string: a backslash outside one is an error,
// and the quote after it opens a string, which only the scan in order sees.
EXPRLEX_BULK_INLINE bool strings_alone(const char* p, const block_masks& m, std::uint64_t openers,
                                       string_quotes q, block_regions& r,
                                       block_carry& carry) noexcept {
    const bool open_before = carry.open == block_carry::open_kind::string;
    const std::uint64_t in_string = prefix_xor(q.quotes) ^ (open_before ? all_bits : 0);
    if ((openers & ~m.quote) != 0 || (m.quote & ~q.quotes & ~in_string) != 0) {
        return false;
    }
    if (in_string == all_bits) {
        // Nothing but the body of a string, which may open on the first bit.
        carry.string = {q.odd_run_at_end,
                        (open_before && carry.string.escaped) || m.backslash != 0};
        if (!open_before) {
            carry.open = block_carry::open_kind::string;
            carry.start = p;
        }
        r.all_string = true;
        return true;
    }
    const std::uint64_t opening = q.quotes & in_string;
    std::uint64_t closing = q.quotes & ~in_string;
    r.inside |= in_string | closing;
    if (open_before) {
        close_carried_string(m, low_bit(closing), r, carry);
        closing &= closing - 1;
    }
    if ((in_string >> 63) != 0) {
        // The last string is open at the end of the block.
        const unsigned o = high_bit(opening);
        leave_string_open(p, o, m.backslash & from_bit(o), q.odd_run_at_end, carry);
        r.string_first = opening & below_bit(o);
    } else {
        r.string_first = opening;
    }
    r.string_last = closing;
    // A run of in_string is a string's quote and body; the bit after it is
    // its closing quote.
    r.escaped = after_runs_with(in_string, m.backslash) & closing;
    return true;
}

// Strings and comments in any order: each opener outside the ones before
// it, whose closer is found in the masks.
template <class Path>
EXPRLEX_BULK_INLINE void in_order(const char* p, const char* end, const block_masks& m,
                                  std::uint64_t openers, string_quotes q, block_regions& r,
                                  block_carry& carry) noexcept {
    unsigned from = 0;
    if (carry.open == block_carry::open_kind::string) {
        if (q.quotes == 0) {
            // Nothing but the string's body.
            carry.string = {q.odd_run_at_end, carry.string.escaped || m.backslash != 0};
            r.all_string = true;
            return;
        }
        const unsigned c = low_bit(q.quotes);
        r.inside |= bits_between(0, c);
        close_carried_string(m, c, r, carry);
        from = c + 1;
    }
    // The '/' of each "*/", when it lies in the block.
    const std::uint64_t closers = m.closer_star << 1;
    for (std::uint64_t next = from < 64 ? openers & from_bit(from) : 0; next != 0;) {
        const unsigned o = low_bit(next);
        // Which kind of opener, told apart by masks: they come in any order.
        const std::uint64_t quote = 0 - ((m.quote >> o) & 1);
        const std::uint64_t block = 0 - ((m.block_slash >> o) & 1);
        const std::uint64_t rest = after_bit(o);
        // A block comment's closer begins after its opener: its '/' is
        // three bytes on at the least.
        const std::uint64_t close = (q.quotes & rest & quote) |
                                    ((o <= 60 ? closers & from_bit(o + 3) : 0) & block) |
                                    (m.line_feed & rest & ~quote & ~block);
        if (close == 0) {
            // Open at the end of the block.
            r.inside |= from_bit(o);
            if (quote != 0) {
                leave_string_open(p, o, m.backslash & rest, q.odd_run_at_end, carry);
            } else {
                leave_comment_open<Path>(p, end,
                                         block != 0 ? comment_kind::block : comment_kind::line, o,
                                         m.closer_star, r, carry);
            }
            return;
        }
        const unsigned c = low_bit(close);
        const std::uint64_t span = bits_between(o, c);
        r.inside |= span;
        r.string_first |= (std::uint64_t{1} << o) & quote;
        r.string_last |= (std::uint64_t{1} << c) & quote;
        r.escaped |=
            (std::uint64_t{1} << c) & quote & (0 - std::uint64_t{(m.backslash & span) != 0});
        // A line comment's line feed is no part of the comment's token.
        r.comment_first |= (std::uint64_t{1} << o) & ~quote;
        r.comment_last |= (std::uint64_t{1} << (c - (~quote & ~block & 1))) & ~quote;
        next = openers & after_bit(c);
    }
}

// The strings and comments of the block at p, in a text that ends at end.
// carry holds what the blocks before left open, a string or nothing, since a
// block never begins inside a comment; it is left holding what this block
// leaves open. taken marks the bytes of a word that an earlier block left
// open, where no string or comment can open. Path finds comment closers.
template <class Path>
EXPRLEX_BULK_INLINE block_regions find_regions(const char* p, const char* end, const block_masks& m,
                                               block_carry& carry, std::uint64_t taken) noexcept {
    block_regions r;
    r.inside = taken;
    const std::uint64_t openers = (m.quote | m.hash | m.comment_slash) & ~taken;
    const bool open_before = carry.open == block_carry::open_kind::string;
    if (openers == 0 && !open_before) {
        return r;
    }
    if (m.quote == 0 && !open_before && comments_alone<Path>(p, end, m, r, carry)) {
        return r;
    }
    const string_quotes q = quotes_of(m, carry);
    if (!strings_alone(p, m, openers, q, r, carry)) {
        in_order<Path>(p, end, m, openers, q, r, carry);
    }
    return r;
}

}  // namespace detail
}  // namespace exprlex
