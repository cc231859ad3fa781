// The bulk path: the tokens of 64 bytes at a time, found as two bit masks,
// one of the first and one of the last character of each token, made from
// the block's class masks. The walk then takes one bit of each per token,
// with no branch on what the token is. The plain scanners take every case
// that the masks do not settle, and the last bytes of the text.
#pragma once

#include <cstdint>

#include "exprlex/detail/blocks.hpp"
#include "exprlex/scan/read_operator.hpp"
#include "exprlex/scanner.hpp"

namespace exprlex {

namespace detail {

// The lowest set bit of x, which is not 0.
inline unsigned low_bit(std::uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(x));
#else
    unsigned n = 0;
    while ((x & 1) == 0) {
        x >>= 1;
        ++n;
    }
    return n;
#endif
}

// The number of set bits of x.
inline unsigned bit_count(std::uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    unsigned n = 0;
    for (; x != 0; x &= x - 1) {
        ++n;
    }
    return n;
#endif
}

// The highest set bit of x, which is not 0.
inline unsigned high_bit(std::uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return 63 - static_cast<unsigned>(__builtin_clzll(x));
#else
    unsigned n = 63;
    while ((x >> n) == 0) {
        --n;
    }
    return n;
#endif
}

#ifdef EXPRLEX_X86_BLOCKS
// The lowest set bit of x, or 64 when x is 0; only for the AVX2 path, since
// every processor with AVX2 has tzcnt, which gives 64 for 0. In asm, as the
// intrinsic would need the instruction set named on every function it is
// inlined through; the xor breaks the wait on the old value of the
// destination that some processors have. Written in both dialects, for
// builds with -masm=intel.
inline unsigned low_bit_or_64(std::uint64_t x) noexcept {
    std::uint64_t n;
    __asm__("{xorl %k0, %k0|xor %k0, %k0}\n\t{tzcntq %1, %0|tzcnt %0, %1}"
            : "=&r"(n)
            : "r"(x)
            : "cc");
    return static_cast<unsigned>(n);
}
#endif

// Bits from i up, and bits below i; i is below 64.
constexpr std::uint64_t from_bit(unsigned i) noexcept {
    return ~std::uint64_t{0} << i;
}
constexpr std::uint64_t below_bit(unsigned i) noexcept {
    return ~from_bit(i);
}

// Bits i to j, both included; i <= j < 64.
constexpr std::uint64_t bits_between(unsigned i, unsigned j) noexcept {
    return from_bit(i) & (~std::uint64_t{0} >> (63 - j));
}

// The runs of set bits in all whose first bit is in first: adding a run's
// first bit to the run carries through it and clears it, and the carry stops
// on the clear bit after it.
constexpr std::uint64_t runs_from(std::uint64_t all, std::uint64_t first) noexcept {
    return all & ~(all + first);
}

// For each run of set bits in all that holds a bit of marks, the bit just
// after the run: the carry of adding those bits leaves the run there, and
// stray bits it leaves inside are not after any run.
constexpr std::uint64_t after_runs_with(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & ~all;
}

// The bits of marks after the first one in each run of all: adding the marks
// clears a run from its first mark on, but for the later marks.
constexpr std::uint64_t later_in_runs(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & marks & all;
}

// Quotes that no backslash escapes. A run of backslashes escapes the
// character after it when the run is odd: a run's first bit added to it
// carries just past its end, and the run is odd when its first bit and that
// end lie on bits of different parity. The runs that matter lie in a string
// body, and those start after the opening quote, inside the block.
constexpr std::uint64_t unescaped_quotes(std::uint64_t quote, std::uint64_t backslash) noexcept {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t run_starts = backslash & ~(backslash << 1);
    const std::uint64_t even_ends = (backslash + (run_starts & even)) & ~backslash;
    const std::uint64_t odd_ends = (backslash + (run_starts & ~even)) & ~backslash;
    const std::uint64_t escaped = (even_ends & ~even) | (odd_ends & even);
    return quote & ~escaped;
}

// Bit i of the result is the parity of the bits 0 to i of x.
constexpr std::uint64_t prefix_xor(std::uint64_t x) noexcept {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// a when take holds, else b, by masks: compilers make a branch of the plain
// choice, which mispredicts where the choice follows the text.
template <class T>
inline T* choose(bool take, T* a, T* b) noexcept {
    const std::uintptr_t mask = 0 - static_cast<std::uintptr_t>(take);
    return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(a) & mask) |
                                (reinterpret_cast<std::uintptr_t>(b) & ~mask));
}

// Pairs taken greedily from the left: in a chain of overlapping candidates,
// every other one from the first.
inline std::uint64_t greedy_pairs(std::uint64_t candidates) noexcept {
    std::uint64_t taken = 0;
    while (candidates != 0) {
        const unsigned i = low_bit(candidates);
        taken |= std::uint64_t{1} << i;
        candidates &= i < 62 ? from_bit(i + 2) : 0;
    }
    return taken;
}

// What the walk needs to know of a token from its first character, and its
// second for a pair.
struct start_info {
    // The info word of the token's entry, less the distance from its first
    // to its last character: the kind, and the length that distance leaves
    // out: 1, but -1 for a string, which leaves both quotes out, and 2 for an
    // error, whose view takes the character after it too. A string is at
    // least two characters, so the sum never borrows from the kind.
    std::uint64_t info = 0;
    // 1 for a quote: the view is the body, from the character after it.
    std::uint64_t inner = 0;
};

constexpr unsigned pair_key(unsigned char c0, unsigned char c1) noexcept {
    return (c0 & 7u) | ((c1 & 3u) << 3);
}

struct bulk_tables {
    start_info start[256];
    // The info word of each pair, by a key of the low bits of both
    // characters, which differs for each of the eight pairs.
    std::uint64_t pairs[32];

    constexpr bulk_tables() noexcept : start(), pairs() {
        for (unsigned c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            start_info& s = start[c];
            if (chars::is_alpha(ch)) {
                s.info = entry_info(token_kind::symbol, 1);
            } else if (chars::is_decimal(ch) || ch == '.') {
                s.info = entry_info(token_kind::number, 1);
            } else if (ch == '\'') {
                s.info = entry_info(token_kind::string, 0) - 1;
                s.inner = 1;
            } else if (chars::is_operator_start(ch)) {
                s.info = entry_info(operator_kind(ch), 1);
            } else {
                s.info = entry_info(token_kind::error, 2);
            }
        }
        const char all[][2] = {{'<', '='}, {'>', '='}, {'<', '>'}, {'!', '='},
                               {'=', '='}, {':', '='}, {'<', '<'}, {'>', '>'}};
        for (const auto& pair : all) {
            pairs[pair_key(static_cast<unsigned char>(pair[0]),
                           static_cast<unsigned char>(pair[1]))] =
                entry_info(pair_kind(pair[0], pair[1]), 2);
        }
    }
};

inline constexpr bulk_tables bulk{};

// What goes on from one block into the next: a comment or a string that
// the block leaves open.
struct block_carry {
    enum open_kind : unsigned char { none, line_comment, block_comment, string, name, number };
    open_kind open = none;
    // Where it began: a comment's first character, a string's opening quote,
    // the first character of a name or a number.
    const char* start = nullptr;
    // The next block's first byte belongs to the opener of a block comment.
    bool skip = false;
    // A block comment's last byte so far is a '*' that the next block's
    // first byte, a '/', closes.
    bool star = false;
    // A string's body so far ends in an odd run of backslashes, which
    // escapes the next byte.
    bool escape = false;
    // A string's body so far holds a backslash.
    bool escaped = false;
};

// How the scan goes on where a block's tokens stop. A word's step is name,
// plus one for a number, plus two for one that starts with '_'.
enum class block_step : unsigned char {
    // With the next block.
    next_block,
    // A name or a number that goes on past the block, scanned as such.
    name,
    number,
    // One step of the plain scanner.
    plain,
};

// The tokens of one block, as masks.
struct block_tokens {
    // The first and the last character of each token, in order, one of each.
    std::uint64_t first;
    std::uint64_t last;
    // Two-character operators, by their first character.
    std::uint64_t pairs;
    // Strings with a backslash in the body, by their closing quote.
    std::uint64_t escaped;
    // The tokens end before this bit, where step takes over; 64 when the
    // next block does.
    unsigned limit;
    block_step step;
    // A string that an earlier block left open and this one closes: its
    // opening quote, where in this block its closing quote is, and whether
    // its body holds a backslash.
    const char* closed_string;
    unsigned closed_at;
    bool closed_escaped;
    // A name or a number that an earlier block left open and this one ends:
    // its first character and kind, and where in this block it ends; or, in
    // plain_word, one the masks do not settle, for the plain scanner.
    const char* closed_word;
    token_kind closed_kind;
    unsigned closed_word_end;
    const char* plain_word;
    // Where the next block begins: the limit, or the block's end when a word
    // there goes on into the next one, or just after a comment open there.
    std::size_t advance;
};

// The block's work is inlined into each copy of the walk, so that its masks
// stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define EXPRLEX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define EXPRLEX_ALWAYS_INLINE inline
#endif

// Moves q past the end of the comment that carry holds open, looking only
// for its closer, 64 bytes at a time while a block's reach is left; if it
// goes on past them, carry says so.
template <classifier classify>
EXPRLEX_ALWAYS_INLINE const char* skip_open_comment(const char* q, const char* end,
                                                    block_carry& carry) noexcept {
    const bool line = carry.open == block_carry::line_comment;
    for (; end - q >= static_cast<std::ptrdiff_t>(block_reach); q += 64) {
        const std::uint64_t found = path_of<classify>::comment_closers(q, line);
        // Bit k when the comment's last byte is byte k: a block comment's '/'
        // is the byte after its '*', the first byte when the last block ended
        // on the '*'; with skip, the first byte is the opener's own '*',
        // which closes nothing.
        const std::uint64_t close = line ? found
                                         : ((carry.skip ? found & ~std::uint64_t{1} : found) << 1) |
                                               std::uint64_t{carry.star};
        carry.skip = false;
        if (close != 0) {
            carry.open = block_carry::none;
            return q + low_bit(close) + 1;
        }
        carry.star = !line && (found >> 63) != 0;
    }
    return q;
}

// The strings and comments of a block, one after the other: a string that
// an earlier block left open, as carry says, then each opener outside the
// ones before it, whose closer is found in the masks. A comment open at the
// block's end is skipped to its closer here, so that the next block begins
// after it, and no block begins inside one. Marks in inside every bit
// in one, in first and last the quotes of each string, in escaped the
// closing quote of each string whose body holds a backslash, and leaves in
// carry what the block leaves open. False when the block is inside a string
// from end to end.
template <classifier classify>
EXPRLEX_ALWAYS_INLINE bool find_regions(const char* p, const block_masks& m, std::uint64_t openers,
                                        const char* end, block_carry& carry, block_tokens& t,
                                        std::uint64_t& inside, std::uint64_t& first,
                                        std::uint64_t& last, std::uint64_t& escaped) noexcept {
    constexpr std::uint64_t all = ~std::uint64_t{0};
    // The '/' of each "*/", when it lies in the block.
    const std::uint64_t closers = m.closer_star << 1;

    if (m.quote == 0 && carry.open != block_carry::string &&
        ((m.closer_star & (m.block_slash << 1)) | (closers & m.block_slash)) == 0) {
        // Only comments, and no "/*/" or "*/*", where the middle byte may
        // belong to either of two comments: only a scan in order tells.
        const std::uint64_t line_open = m.hash | (m.comment_slash & ~m.block_slash);
        const std::uint64_t block_open = m.block_slash;
        // Line comments as if there were no other: in each line, from its
        // first opener to its line feed. Subtracting a line's first bit from
        // the openers and line feeds borrows up to the first of them, and
        // subtracting an opener from the line feeds borrows up to the next.
        const std::uint64_t lines = (m.line_feed << 1) | 1;
        const std::uint64_t line_y = line_open | m.line_feed;
        const std::uint64_t line_starts = (line_y ^ (line_y - lines)) & line_open;
        const std::uint64_t line_regions = m.line_feed ^ (m.line_feed - line_starts);
        // Block comments as if there were no other, the same way between
        // closers.
        const std::uint64_t stretches = (closers << 1) | 1;
        const std::uint64_t block_y = block_open | closers;
        const std::uint64_t block_starts = (block_y ^ (block_y - stretches)) & block_open;
        const std::uint64_t block_regions = closers ^ (closers - block_starts);
        // Both hold when no comment begins inside one of the other kind.
        if ((line_starts & block_regions) == 0 && (block_starts & line_regions) == 0) {
            inside |= line_regions | block_regions;
            if ((line_regions >> 63) != 0 && (m.line_feed >> 63) == 0) {
                carry.open = block_carry::line_comment;
                carry.start = p + high_bit(line_starts);
            } else if ((block_regions >> 63) != 0 && (closers >> 63) == 0) {
                const unsigned o = high_bit(block_starts);
                carry.open = block_carry::block_comment;
                carry.start = p + o;
                // The opener's own '*' closes nothing.
                carry.star = (m.closer_star >> 63) != 0 && o + 1 < 63;
                carry.skip = o == 63;
            } else {
                return true;
            }
            // The next block begins after the comment, which is skipped here,
            // where whether the block ends in one is known.
            t.advance =
                static_cast<std::size_t>(skip_open_comment<classify>(p + 64, end, carry) - p);
            return true;
        }
    }

    // Backslashes in a string body left open: an odd run before the block
    // escapes its first byte, a quote or the first of more backslashes.
    std::uint64_t backslash = m.backslash;
    std::uint64_t escaped_first = 0;
    if (carry.open == block_carry::string && carry.escape) {
        if ((backslash & 1) != 0) {
            backslash &= ~std::uint64_t{1};
        } else {
            escaped_first = 1;
        }
    }
    const std::uint64_t quotes = unescaped_quotes(m.quote, backslash) & ~escaped_first;
    // Whether an odd run of backslashes ends the block: the run that reaches
    // the last bit begins just above the highest clear bit.
    const bool odd_run_at_end = (backslash >> 63) != 0 &&
                                ((64 - (~backslash == 0 ? 0 : high_bit(~backslash) + 1)) & 1) != 0;
    // Only strings: each unescaped quote opens or closes one, so the parity
    // of the quotes up to a bit tells whether it is in a string, from its
    // opening quote to the end of its body. That holds while every quote
    // taken as escaped lies in a string: a backslash outside one is an
    // error, and the quote after it opens a string.
    const bool open_before = carry.open == block_carry::string;
    const std::uint64_t in_string = prefix_xor(quotes) ^ (open_before ? all : 0);
    if ((openers & ~m.quote) == 0 && (m.quote & ~quotes & ~in_string) == 0) {
        if (in_string == all) {
            // Nothing but the body of a string, which may open on the first bit.
            if (!open_before) {
                carry.open = block_carry::string;
                carry.start = p;
                carry.escaped = false;
            }
            carry.escape = odd_run_at_end;
            carry.escaped = carry.escaped || m.backslash != 0;
            return false;
        }
        const std::uint64_t opening = quotes & in_string;
        std::uint64_t closing = quotes & ~in_string;
        inside |= in_string | closing;
        // A run of the mask is a string's quote and body; the bit after it
        // is its closing quote.
        const std::uint64_t with_backslash = after_runs_with(in_string, m.backslash);
        if (open_before) {
            const unsigned c = low_bit(closing);
            t.closed_string = carry.start;
            t.closed_at = c;
            t.closed_escaped = carry.escaped || (m.backslash & below_bit(c)) != 0;
            closing &= closing - 1;
            carry.open = block_carry::none;
        }
        if ((in_string >> 63) != 0) {
            // The last string is open at the end of the block.
            const unsigned o = high_bit(opening);
            carry.open = block_carry::string;
            carry.start = p + o;
            carry.escape = odd_run_at_end;
            carry.escaped = (m.backslash & from_bit(o)) != 0;
            first |= opening & below_bit(o);
        } else {
            first |= opening;
        }
        last |= closing;
        escaped |= with_backslash & closing;
        return true;
    }

    unsigned from = 0;
    if (open_before) {
        if (quotes == 0) {
            // Nothing but the string's body.
            carry.escape = odd_run_at_end;
            carry.escaped = carry.escaped || m.backslash != 0;
            return false;
        }
        const unsigned c = low_bit(quotes);
        inside |= bits_between(0, c);
        t.closed_string = carry.start;
        t.closed_at = c;
        t.closed_escaped = carry.escaped || (m.backslash & below_bit(c)) != 0;
        carry.open = block_carry::none;
        from = c + 1;
    }

    for (std::uint64_t next = from < 64 ? openers & from_bit(from) : 0; next != 0;) {
        const unsigned o = low_bit(next);
        // Which kind of opener, told apart by masks: they come in any order.
        const std::uint64_t quote = 0 - std::uint64_t{p[o] == '\''};
        const std::uint64_t block =
            0 - static_cast<std::uint64_t>((p[o] == '/') & (p[o + 1] == '*'));
        const std::uint64_t rest = o < 63 ? from_bit(o + 1) : 0;
        const std::uint64_t close = (quotes & rest & quote) |
                                    ((o <= 60 ? closers & from_bit(o + 3) : 0) & block) |
                                    (m.line_feed & rest & ~quote & ~block);
        if (close == 0) {
            // Open at the end of the block.
            inside |= from_bit(o);
            carry.start = p + o;
            carry.skip = false;
            if (quote != 0) {
                carry.open = block_carry::string;
                carry.escape = odd_run_at_end;
                carry.escaped = (m.backslash & rest) != 0;
            } else if (block != 0) {
                carry.open = block_carry::block_comment;
                // The opener's own '*' closes nothing.
                carry.star = (m.closer_star >> 63) != 0 && o + 1 < 63;
                carry.skip = o == 63;
            } else {
                carry.open = block_carry::line_comment;
            }
            if (quote == 0) {
                t.advance =
                    static_cast<std::size_t>(skip_open_comment<classify>(p + 64, end, carry) - p);
            }
            break;
        }
        const unsigned c = low_bit(close);
        const std::uint64_t span = bits_between(o, c);
        inside |= span;
        first |= (std::uint64_t{1} << o) & quote;
        last |= (std::uint64_t{1} << c) & quote;
        escaped |= (std::uint64_t{1} << c) & quote & (0 - std::uint64_t{(m.backslash & span) != 0});
        next = c < 63 ? openers & from_bit(c + 1) : 0;
    }
    return true;
}

// Finds the tokens of the block that begins at p, which an earlier block may
// have left in a string, a name or a number, as carry says; leaves in carry
// what this block leaves open. The text ends at end.
template <classifier classify>
EXPRLEX_ALWAYS_INLINE void find_tokens(const char* p, const block_masks& m, const char* end,
                                       block_carry& carry, block_tokens& t) noexcept {
    constexpr std::uint64_t all = ~std::uint64_t{0};
    t.closed_string = nullptr;
    t.closed_at = 0;
    t.closed_escaped = false;
    t.closed_word = nullptr;
    t.closed_kind = token_kind::none;
    t.closed_word_end = 0;
    t.plain_word = nullptr;
    t.first = 0;
    t.last = 0;
    t.pairs = 0;
    t.escaped = 0;
    t.limit = 64;
    t.advance = 64;
    t.step = block_step::next_block;

    // A name or a number that the last block left open goes on through this
    // block's first run of word characters: a name with letters, digits and
    // '_', a number with digits; anything else in it is for the plain
    // scanner, from the word's start.
    std::uint64_t inside = 0;
    // A sign after such a name joins no number.
    std::uint64_t unjoined = 0;
    if (carry.open == block_carry::name || carry.open == block_carry::number) {
        const bool name = carry.open == block_carry::name;
        const std::uint64_t run = (m.word & 1) != 0 ? runs_from(m.word, 1) : 0;
        const std::uint64_t allowed = name ? m.word & ~m.dot : m.number_start & ~m.dot;
        if ((run & ~allowed) != 0) {
            t.plain_word = carry.start;
            t.limit = 0;
            t.advance = 0;
            carry.open = block_carry::none;
            return;
        }
        if (run == all) {
            // The word goes on through the whole block.
            return;
        }
        t.closed_word = carry.start;
        t.closed_kind = name ? token_kind::symbol : token_kind::number;
        t.closed_word_end = run == 0 ? 0 : low_bit(~run);
        inside = run;
        unjoined = name ? std::uint64_t{1} << t.closed_word_end : 0;
        carry.open = block_carry::none;
    }

    const std::uint64_t openers = (m.quote | m.hash | m.comment_slash) & ~inside;
    std::uint64_t string_first = 0;
    std::uint64_t string_last = 0;
    std::uint64_t escaped = 0;
    if ((openers != 0 || carry.open != block_carry::none) &&
        !find_regions<classify>(p, m, openers, end, carry, t, inside, string_first, string_last,
                                escaped)) {
        return;
    }

    const std::uint64_t number_start = m.number_start;
    // A sign after an exponent letter after a digit or '.' belongs to the number.
    const std::uint64_t joined_sign = m.sign & (m.exponent << 1) & (number_start << 2) & ~unjoined;
    const std::uint64_t word = m.word | joined_sign;
    const std::uint64_t word_first = word & ~(word << 1);
    const std::uint64_t word_last = word & ~(word >> 1);

    // Operators: each character but the second of a pair begins one, and
    // each but the first of a pair ends one. Pairs overlap only in chains
    // such as "<<=", rare enough to take one by one.
    std::uint64_t pairs = m.pair & ~inside;
    if ((pairs & (pairs << 1)) != 0) {
        pairs = greedy_pairs(pairs);
    }
    // Every other character outside strings and comments is a token of its
    // own, an operator or an error; a sign joined to a number is in a word.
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
        word_goes_on = step == block_step::name     ? (part & (m.dot | joined_sign)) == 0
                       : step == block_step::number ? (part & ~(number_start & ~m.dot)) == 0
                                                    : false;
    }
    if ((pairs >> 63) != 0 && limit > 63) {
        limit = 63;
        step = block_step::plain;
    }

    // Words the masks do not settle: a word that starts with '_' (an error,
    // then a fresh start), a name with a '.' or a sign in it (it ends there),
    // and a number with a letter but one exponent letter, a second '.', a
    // '.' after the letter, the letter last, or a sign after its sign. Only
    // a block with a '.', a '_' first, a joined sign or a number has any.
    const std::uint64_t number_firsts = outside_firsts & number_start;
    if ((((m.dot | joined_sign) & word) | (outside_firsts & m.underscore) | number_firsts) != 0) {
        const std::uint64_t names = runs_from(word, word_first & ~number_start & ~m.underscore);
        const std::uint64_t numbers = runs_from(word, word_first & number_start);
        const std::uint64_t after_exponent = word & ~(word + (m.exponent & numbers));
        const std::uint64_t marks =
            (word_first & m.underscore) | (names & (m.dot | joined_sign)) |
            (numbers & ((m.word & ~number_start & ~m.exponent) | (m.exponent & word_last))) |
            later_in_runs(word, m.dot) | later_in_runs(word, m.exponent & numbers) |
            (m.dot & after_exponent) | (joined_sign & word_last & (m.sign >> 1));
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
    if (limit < 64 && carry.open != block_carry::none && carry.start >= p + limit) {
        // The plain scanner takes it from the limit on.
        carry.open = block_carry::none;
    }
    if (word_goes_on && step != block_step::plain) {
        carry.open = step == block_step::name ? block_carry::name : block_carry::number;
        carry.start = p + limit;
        step = block_step::next_block;
        t.advance = 64;
    } else if (limit < 64) {
        t.advance = limit;
    }
    const std::uint64_t keep = limit < 64 ? below_bit(limit) : all;
    t.first = (outside_firsts | (single & ~(pairs << 1)) | string_first) & keep;
    t.last = ((word_last & ~inside) | (single & ~pairs) | string_last) & keep;
    t.pairs = pairs;
    t.escaped = escaped;
    t.limit = limit;
    t.step = step;
}

}  // namespace detail

// Called only with p where the bulk path stopped, inside what carry holds
// open: a comment, or a token that goes on into the text's last bytes,
// which the plain scanners take on from p, not from its start again. With
// no room in the batch for it, the next call scans the token again from its
// start. Kept out of the bulk loop, which runs as fast without it.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline scanner::entry*
scanner::finish_open(const detail::block_carry& carry, const char* p, entry* out,
                     bool room) noexcept {
    using detail::block_carry;
    if (carry.open == block_carry::line_comment || carry.open == block_carry::block_comment) {
        // A '*' that ended the last block may close it with a '/' at p; the
        // opener's own '*' closes nothing.
        const bool line = carry.open == block_carry::line_comment;
        const char* from = line || !(carry.skip || carry.star) ? p : carry.skip ? p + 1 : p - 1;
        cursor_ = find_closer(from, line ? 1 : 2);
        if (!at_end(cursor_)) {
            cursor_ += line ? 1 : 2;
        }
        return out;
    }
    cursor_ = carry.start;
    if (!room) {
        return out;
    }
    if (carry.open == block_carry::string) {
        // Past the byte that an odd run of backslashes escapes.
        read_quoted(*out, carry.escape ? p + 1 : p, carry.escaped);
    } else if (carry.open == block_carry::name) {
        read_symbol(*out, p);
    } else {
        read_number(*out, p);
    }
    return out + 1;
}

// Called only with at least block_reach characters left from the cursor,
// which stands between tokens. Scans block by block into the batch from n
// while block_reach characters remain and the batch has room for a block's
// tokens; returns the new count.
template <detail::classifier classify>
EXPRLEX_ALWAYS_INLINE unsigned scanner::read_blocks(unsigned n) noexcept {
    using namespace detail;
    const char* p = cursor_;
    entry* out = batch_ + n;
    // A block holds at most 64 tokens, one more may close from before it,
    // its walk writes up to three entries more, and a step after it adds one.
    entry* const room = batch_ + batch_size - 69;
    block_carry carry;
    while (out <= room && end_ - p >= static_cast<std::ptrdiff_t>(block_reach)) {
        block_masks m;
        classify(p, m);
        block_tokens t;
        find_tokens<classify>(p, m, end_, carry, t);
        if (t.plain_word != nullptr) {
            // A word from an earlier block that the masks do not settle.
            cursor_ = t.plain_word;
            if (read_next_token(*out)) {
                ++out;
            }
            p = cursor_;
            continue;
        }
        if (t.closed_word != nullptr) {
            *out++ = {t.closed_word,
                      static_cast<std::size_t>(p + t.closed_word_end - t.closed_word),
                      t.closed_kind, false};
        }
        if (t.closed_string != nullptr) {
            const char* body = t.closed_string + 1;
            *out++ = {body, static_cast<std::size_t>(p + t.closed_at - body), token_kind::string,
                      t.closed_escaped};
        }
        entry* const block_first = out;
        // Four tokens at a time, so that the loop's end is mispredicted at
        // most once in four tokens: past the last token the masks are empty,
        // their lowest bit is taken as the last one of the block (with
        // tzcnt, as the byte after it, which the block's reach takes in),
        // and the entries so written are never handed out.
        const unsigned count = bit_count(t.first);
        std::uint64_t first = t.first;
        std::uint64_t last = t.last;
        for (entry* e = out; e < out + count; e += 4) {
            for (unsigned k = 0; k < 4; ++k) {
                constexpr std::uint64_t top = std::uint64_t{1} << 63;
                unsigned i = 0;
                unsigned j = 0;
#ifdef EXPRLEX_X86_BLOCKS
                if constexpr (path_of<classify>::has_tzcnt) {
                    i = low_bit_or_64(first);
                    j = low_bit_or_64(last);
                } else
#endif
                {
                    i = low_bit(first | top);
                    j = low_bit(last | top);
                }
                first &= first - 1;
                last &= last - 1;
                const start_info& s = bulk.start[static_cast<unsigned char>(p[i])];
                e[k].first = p + i + s.inner;
                e[k].info = s.info + (j - i);
            }
        }
        out += count;
        // Pairs and strings with escapes are few: their tokens are mended
        // afterwards, found by counting the tokens before them. Many texts
        // have blocks with no pair in them, one after the other. Of those
        // that have, the first three pairs go without a branch: when there
        // are fewer, the slots left over write the entry just past the
        // block's tokens, which is never handed out as it stands.
        std::uint64_t pairs = t.pairs & t.first;
        if (pairs != 0) {
            for (unsigned k = 0; k < 3; ++k) {
                constexpr std::uint64_t top = std::uint64_t{1} << 63;
                const unsigned i = low_bit(pairs | top);
                entry& e =
                    *choose(pairs != 0, block_first + bit_count(t.first & below_bit(i)), out);
                e.info = bulk.pairs[pair_key(static_cast<unsigned char>(p[i]),
                                             static_cast<unsigned char>(p[i + 1]))];
                pairs &= pairs - 1;
            }
            for (; pairs != 0; pairs &= pairs - 1) {
                const unsigned i = low_bit(pairs);
                block_first[bit_count(t.first & below_bit(i))].info = bulk.pairs[pair_key(
                    static_cast<unsigned char>(p[i]), static_cast<unsigned char>(p[i + 1]))];
            }
        }
        for (std::uint64_t escaped = t.escaped & t.last; escaped != 0; escaped &= escaped - 1) {
            block_first[bit_count(t.last & below_bit(low_bit(escaped)))].info |=
                std::uint64_t{1} << entry::escaped_bit;
        }
        p += t.advance;
        if (t.step == block_step::next_block) {
            continue;
        }
        // A token that the masks leave, scanned from where they stopped.
        cursor_ = p;
        if (t.step == block_step::name) {
            read_symbol(*out++);
        } else if (t.step == block_step::number) {
            read_number(*out++);
        } else if (read_next_token(*out)) {
            ++out;
        }
        p = cursor_;
    }
    cursor_ = p;
    if (carry.open != block_carry::none) {
        out = finish_open(carry, p, out, out <= room);
    }
    return static_cast<unsigned>(out - batch_);
}

namespace detail {

// The bulk path for each classifier, each compiled for its instruction set.
struct bulk_access {
    static unsigned portable(scanner& s, unsigned n) noexcept {
        return s.read_blocks<classify_portable>(n);
    }
#ifdef EXPRLEX_X86_BLOCKS
    // Each on a cache line of its own: where the linker would put them, the
    // alignment of their loops, and so their speed, changed by a few percent
    // with unrelated code elsewhere.
    __attribute__((aligned(64))) static unsigned sse2(scanner& s, unsigned n) noexcept {
        return s.read_blocks<classify_sse2>(n);
    }
    // Every processor with AVX2 has these bit instructions too.
    __attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64))) static unsigned avx2(
        scanner& s, unsigned n) noexcept {
        return s.read_blocks<classify_avx2>(n);
    }
#endif
};

}  // namespace detail

}  // namespace exprlex

#undef EXPRLEX_ALWAYS_INLINE
