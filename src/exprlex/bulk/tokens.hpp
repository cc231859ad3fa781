// Stage 3 of the bulk path: the names, numbers and operators of a block, as
// one mask of the first and one of the last byte of every token, outside the
// strings and comments of stage 2. Where the masks do not settle a token,
// the block's tokens stop before it and a plain scanner takes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exprlex/bits.hpp"
#include "exprlex/bulk/carry.hpp"
#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/regions.hpp"
#include "exprlex/scan/numbers.hpp"
#include "exprlex/scan/step.hpp"
#include "exprlex/token.hpp"

namespace exprlex {
namespace detail {

// A name or a number that an earlier block left open, as this block goes on
// with it: through its first run of word characters, a name with letters,
// digits and '_', a number with digits. Anything else in that run is for
// the plain scanner, from the word's start.
struct word_continued {
    // The word's bytes in this block, from bit 0.
    std::uint64_t run = 0;
    // It ends in this block: its first character and kind, and the bit
    // just after it.
    const char* closed = nullptr;
    token_kind kind = token_kind::none;
    unsigned end = 0;
    // The bit after a name, where a sign joins no number.
    std::uint64_t unjoined = 0;
    // It goes on through the whole block.
    bool whole = false;
    // The masks do not settle it: the plain scanner takes it from here.
    const char* plain = nullptr;
};

// Called with carry holding what the blocks before left open; it is left
// holding the word when the word goes on through the block, else nothing.
EXPRLEX_BULK_INLINE word_continued continue_word(const block_masks& m,
                                                 block_carry& carry) noexcept {
    word_continued w;
    const bool name = carry.open == block_carry::open_kind::name;
    if (!name && carry.open != block_carry::open_kind::number) {
        return w;
    }
    const std::uint64_t run = (m.word & 1) != 0 ? runs_from(m.word, 1) : 0;
    const std::uint64_t allowed = name ? m.word & ~m.dot : number_digits(m.number_start, m.dot);
    if ((run & ~allowed) != 0) {
        w.plain = carry.start;
        carry.open = block_carry::open_kind::nothing;
        return w;
    }
    if (run == all_bits) {
        w.whole = true;
        return w;
    }
    w.run = run;
    w.closed = carry.start;
    w.kind = name ? token_kind::symbol : token_kind::number;
    w.end = run == 0 ? 0 : low_bit(~run);
    w.unjoined = name ? std::uint64_t{1} << w.end : 0;
    carry.open = block_carry::open_kind::nothing;
    return w;
}

// How the scan goes on where a block's tokens stop.
enum class block_step : unsigned char {
    // With the next block.
    next_block,
    // A name or a number that goes on past the block, scanned as such.
    name,
    number,
    // One step of the plain scanner.
    plain,
};

struct block_tokens {
    // The first and the last byte of each token, in order, one of each.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // Two-character operators, by their first byte.
    std::uint64_t pairs = 0;
    // Strings with a backslash in the body, by their closing quote.
    std::uint64_t escaped = 0;
    // Comments handed out as tokens that begin with '/', by their first byte.
    std::uint64_t comments = 0;
    // Where a run of blanks begins that reaches the block's end, left out of
    // the masks for the next block to end; 64 when there is none.
    unsigned open_blanks = 64;
    // The tokens end before this bit, where step takes over; 64 when the
    // next block does.
    unsigned limit = 64;
    block_step step = block_step::next_block;
    // Where the next block begins: the limit; the block's end when a word
    // there goes on into the next one; else where the strings and comments
    // said, after a comment open at the end.
    std::size_t advance = 64;
};

// The tokens of the block at p, given its strings and comments and the word
// that an earlier block left open, if it ends here. carry holds what the
// block leaves open so far, and is left holding what it leaves in the end:
// a word that goes on into the next block, or nothing when the block's
// tokens stop before what the earlier stages left open. Options asks for
// the comments and the runs of blanks that lie wholly in the block as tokens
// too; a run of blanks that reaches the block's end is left open.
template <unsigned Options = 0>
EXPRLEX_BULK_INLINE block_tokens find_tokens(const char* p, const block_masks& m,
                                             const block_regions& r, const word_continued& w,
                                             block_carry& carry) noexcept {
    block_tokens t;
    t.advance = r.advance;
    const std::uint64_t inside = r.inside;
    const std::uint64_t number_start = m.number_start;
    // Signs joined to numbers are word characters; a sign just after a name
    // that an earlier block began joins nothing.
    const std::uint64_t joined = exponent_signs(m.sign, m.exponent, number_start) & ~w.unjoined;
    const std::uint64_t word = m.word | joined;
    const std::uint64_t word_first = run_firsts(word);
    const std::uint64_t word_last = run_lasts(word);

    // Operators: each byte but the second of a pair begins one, and each but
    // the first of a pair ends one. Pairs overlap only in chains such as
    // "<<=", rare enough to take one by one.
    std::uint64_t pairs = m.pair & ~inside;
    if ((pairs & (pairs << 1)) != 0) {
        pairs = greedy_pairs(pairs);
    }
    // Every other byte outside strings and comments is a token of its own,
    // an operator or an error; a sign joined to a number is in a word.
    const std::uint64_t single = ~(word | m.blank) & ~inside;

    unsigned limit = 64;
    block_step step = block_step::next_block;
    // A word that reaches the last bit may go on, and so may a pair that
    // starts there.
    const std::uint64_t outside_firsts = word_first & ~inside;
    bool word_goes_on = false;
    if (((word & ~inside) >> 63) != 0) {
        // The kind of that word's step, by masks: it differs from block to block.
        limit = high_bit(outside_firsts);
        const unsigned number = (number_start >> limit) & 1;
        const unsigned underscore = (m.underscore >> limit) & 1;
        step = static_cast<block_step>(static_cast<unsigned>(block_step::name) + number +
                                       (underscore << 1));
        // A name of letters, digits and '_' or a number of digits goes on
        // into the next block, which ends it.
        const std::uint64_t part = from_bit(limit);
        word_goes_on = step == block_step::name ? (part & (m.dot | joined)) == 0
                       : step == block_step::number
                           ? (part & ~number_digits(number_start, m.dot)) == 0
                           : false;
    }
    if ((pairs >> 63) != 0 && limit > 63) {
        limit = 63;
        step = block_step::plain;
    }

    // Words the masks do not settle: a word that starts with '_' (an error,
    // then a fresh start), a name with a '.' or a sign in it (it ends
    // there), and the numbers that the number rule flags. Only a block with
    // a '.', a '_' first, a joined sign or a number has any.
    const std::uint64_t number_firsts = outside_firsts & number_start;
    if ((((m.dot | joined) & word) | (outside_firsts & m.underscore) | number_firsts) != 0) {
        const std::uint64_t names = runs_from(word, word_first & ~number_start & ~m.underscore);
        const std::uint64_t numbers = runs_from(word, word_first & number_start);
        const std::uint64_t marks = (word_first & m.underscore) | (names & (m.dot | joined)) |
                                    number_flags({word, numbers, word_last, m.word & ~number_start,
                                                  m.exponent, m.dot, joined, m.sign});
        // The first word the masks do not settle ends the block's tokens.
        // Marks inside strings and comments do not count; the bit after a
        // word may be the opener of one.
        const std::uint64_t unsettled = after_runs_with(word, marks & ~inside);
        if (unsettled != 0) {
            const unsigned start = high_bit(outside_firsts & below_bit(low_bit(unsettled)));
            if (start < limit) {
                limit = start;
                step = block_step::plain;
            }
        }
    }
    if (limit < 64 && carry.open != block_carry::open_kind::nothing && carry.start >= p + limit) {
        // The plain scanner takes it from the limit on.
        carry.open = block_carry::open_kind::nothing;
    }
    if (word_goes_on && step != block_step::plain) {
        carry.open = step == block_step::name ? block_carry::open_kind::name
                                              : block_carry::open_kind::number;
        carry.start = p + limit;
        step = block_step::next_block;
        t.advance = 64;
    } else if (limit < 64) {
        t.advance = limit;
    }
    const std::uint64_t keep = limit < 64 ? below_bit(limit) : all_bits;
    t.first = (outside_firsts | (single & ~(pairs << 1)) | r.string_first) & keep;
    t.last = ((word_last & ~inside) | (single & ~pairs) | r.string_last) & keep;
    if constexpr ((Options & with_comments) != 0) {
        t.first |= r.comment_first & keep;
        t.comments = r.comment_first & m.comment_slash & keep;
        t.last |= r.comment_last & keep;
    }
    if constexpr ((Options & with_blanks) != 0) {
        // A line comment's line feed lies inside it for the earlier stages.
        std::uint64_t blanks = m.blank & (~inside | (r.comment_last << 1)) & keep;
        if ((blanks >> 63) != 0) {
            const std::uint64_t rest = ~blanks;
            t.open_blanks = rest == 0 ? 0 : high_bit(rest) + 1;
            blanks &= rest == 0 ? 0 : below_bit(t.open_blanks);
        }
        t.first |= run_firsts(blanks);
        t.last |= run_lasts(blanks);
    }
    t.pairs = pairs;
    t.escaped = r.escaped;
    t.limit = limit;
    t.step = step;
    return t;
}

}  // namespace detail
}  // namespace exprlex
