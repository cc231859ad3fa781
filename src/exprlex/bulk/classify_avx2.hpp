// Stage 1 with AVX2: each byte's classes from two table lookups, one by each
// half of the byte, 32 bytes at a time. The tables are checked at compile
// time against the reference table of classify_portable for every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "exprlex/bulk/classify.hpp"

#ifdef EXPRLEX_AVX2_BLOCKS
#include <immintrin.h>

namespace exprlex {
namespace detail {
namespace avx2 {

// A class is one bit, set in both tables of its group exactly for the low
// and the high halves of its characters, so that the bitwise and of the two
// lookups holds the byte's classes. A class whose characters are not one
// such product of halves takes two bits. Bytes from 128 up find no class in
// the tables of high halves. The group of pair firsts holds the classes of
// a byte as the first of two, the group of pair seconds those of the byte
// after it, with the same bits for the pairs they make: the two hold a bit
// in common exactly when the two bytes form a pair, a comment opener or a
// closer.
enum group : unsigned { word_group, mark_group, first_group, second_group, group_count };

// Bits of each group.
enum : unsigned {
    // word_group
    letter_a_to_o = 1u << 0,
    letter_p_to_z = 1u << 1,
    digit_bit = 1u << 2,
    underscore_bit = 1u << 3,
    dot_bit = 1u << 4,
    exponent_bit = 1u << 5,
    sign_bit = 1u << 6,
    control_blank_bit = 1u << 7,
    word_bits = 0x1f,
    number_start_bits = digit_bit | dot_bit,
    // mark_group
    space_bit = 1u << 4,
    quote_bit = 1u << 5,
    hash_bit = 1u << 6,
    backslash_bit = 1u << 7,
    // first_group and second_group: what a first and a second form
    comment_slash_bit = 1u << 0,
    closer_star_bit = 1u << 1,
    line_feed_bit = 1u << 2,  // first_group alone
    block_slash_bit = 1u << 7,
    // and of the pairs, the first of each: '<', '>', ':' or '=', '!'
    less_first = 1u << 3,
    greater_first = 1u << 4,
    colon_or_equal_first = 1u << 5,
    bang_first = 1u << 6,
    pair_bits = less_first | greater_first | colon_or_equal_first | bang_first,
};

struct nibble_tables {
    alignas(32) unsigned char low[group_count][32];
    alignas(32) unsigned char high[group_count][32];

    // A class: the characters whose low half is in lows and high half in highs.
    struct half_product {
        unsigned group;
        unsigned bits;
        unsigned lows;
        unsigned highs;
    };

    constexpr nibble_tables() noexcept : low(), high() {
        constexpr auto set = [](std::initializer_list<unsigned> values) {
            unsigned bits = 0;
            for (unsigned v : values) {
                bits |= 1u << v;
            }
            return bits;
        };
        const half_product classes[] = {
            {word_group, letter_a_to_o, 0xfffe, set({4, 6})},
            {word_group, letter_p_to_z, 0x07ff, set({5, 7})},
            {word_group, digit_bit, 0x03ff, set({3})},
            {word_group, underscore_bit, set({15}), set({5})},
            {word_group, dot_bit, set({14}), set({2})},
            {word_group, exponent_bit, set({5}), set({4, 6})},  // 'E', 'e'
            {word_group, sign_bit, set({11, 13}), set({2})},    // '+', '-'
            {word_group, control_blank_bit, 0x3f00, set({0})},  // backspace to carriage return
            {mark_group, space_bit, set({0}), set({2})},
            {mark_group, quote_bit, set({7}), set({2})},
            {mark_group, hash_bit, set({3}), set({2})},
            {mark_group, backslash_bit, set({12}), set({5})},
            {first_group, comment_slash_bit | block_slash_bit, set({15}), set({2})},  // '/'
            {first_group, closer_star_bit, set({10}), set({2})},                      // '*'
            {first_group, line_feed_bit, set({10}), set({0})},
            {first_group, less_first, set({12}), set({3})},
            {first_group, greater_first, set({14}), set({3})},
            {first_group, colon_or_equal_first, set({10, 13}), set({3})},
            {first_group, bang_first, set({1}), set({2})},
            {second_group, comment_slash_bit, set({10, 15}), set({2})},  // '*' or '/' after a '/'
            {second_group, closer_star_bit, set({15}), set({2})},        // '/' after a '*'
            {second_group, block_slash_bit, set({10}), set({2})},        // '*' after a '/'
            {second_group, pair_bits, set({13}), set({3})},              // '=' after any first
            {second_group, less_first | greater_first, set({14}), set({3})},  // '>'
            {second_group, less_first, set({12}), set({3})},                  // '<'
        };
        for (const half_product& k : classes) {
            for (unsigned half = 0; half < 16; ++half) {
                // Each 128-bit lane of a lookup reads its own copy.
                for (unsigned copy = 0; copy < 32; copy += 16) {
                    if ((k.lows >> half) & 1) {
                        low[k.group][half + copy] |= static_cast<unsigned char>(k.bits);
                    }
                    if ((k.highs >> half) & 1) {
                        high[k.group][half + copy] |= static_cast<unsigned char>(k.bits);
                    }
                }
            }
        }
    }

    // The bits of a group for one byte, as a lookup gives them.
    constexpr unsigned lookup(unsigned group_index, unsigned char c) const noexcept {
        return low[group_index][c & 15] & high[group_index][c >> 4];
    }
};

inline constexpr nibble_tables nibbles{};

// The classes of every byte by the tables are those of the reference table.
constexpr bool tables_give_byte_classes() noexcept {
    for (unsigned c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        const unsigned word = nibbles.lookup(word_group, b);
        const unsigned mark = nibbles.lookup(mark_group, b);
        const unsigned first = nibbles.lookup(first_group, b);
        const unsigned classes =
            ((word & (letter_a_to_o | letter_p_to_z)) != 0 ? class_letter : 0) |
            ((word & digit_bit) != 0 ? class_digit : 0) |
            ((word & underscore_bit) != 0 ? class_underscore : 0) |
            ((word & dot_bit) != 0 ? class_dot : 0) |
            ((word & exponent_bit) != 0 ? class_exponent : 0) |
            ((word & sign_bit) != 0 ? class_sign : 0) |
            ((word & control_blank_bit) != 0 || (mark & space_bit) != 0 ? class_blank : 0) |
            ((mark & quote_bit) != 0 ? class_quote : 0) |
            ((mark & backslash_bit) != 0 ? class_backslash : 0) |
            ((mark & hash_bit) != 0 ? class_hash : 0) |
            ((first & line_feed_bit) != 0 ? class_line_feed : 0);
        if (classes != byte_class_of.classes[c]) {
            return false;
        }
    }
    return true;
}
static_assert(tables_give_byte_classes(), "the AVX2 tables disagree with the byte classes");

// The groups' bits for 32 bytes from p.
struct lookups {
    __m256i word;
    __m256i mark;
    // The pair classes: the first group of each byte and the second of the next.
    __m256i pair;
    __m256i first;
};

// The bits of a group for each of the 32 bytes of c.
template <unsigned group_index>
__attribute__((target("avx2"), always_inline)) inline __m256i lookup(__m256i c) noexcept {
    const __m256i low_halves = _mm256_and_si256(c, _mm256_set1_epi8(0x0f));
    const __m256i high_halves = _mm256_and_si256(_mm256_srli_epi16(c, 4), _mm256_set1_epi8(0x0f));
    return _mm256_and_si256(
        _mm256_shuffle_epi8(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(nibbles.low[group_index])),
            low_halves),
        _mm256_shuffle_epi8(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(nibbles.high[group_index])),
            high_halves));
}

// The groups' bits for the 32 bytes of c, whose bytes after are next.
__attribute__((target("avx2"), always_inline)) inline lookups look_up(__m256i c,
                                                                      __m256i next) noexcept {
    lookups n;
    n.word = lookup<word_group>(c);
    n.mark = lookup<mark_group>(c);
    n.first = lookup<first_group>(c);
    n.pair = _mm256_and_si256(n.first, lookup<second_group>(next));
    return n;
}

__attribute__((target("avx2"), always_inline)) inline lookups look_up(const char* p) noexcept {
    return look_up(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)));
}

// Bit k of each byte moved to its top bit, where movemask reads it; the
// shift crosses into the next byte only below its top bit.
template <unsigned k>
__attribute__((target("avx2"), always_inline)) inline __m256i top(__m256i v) noexcept {
    if constexpr (k == 7) {
        return v;
    } else {
        return _mm256_slli_epi16(v, 7 - k);
    }
}

// Bytes with none of the bits in mask set: the complement of those with any.
template <int mask>
__attribute__((target("avx2"), always_inline)) inline __m256i none_of(__m256i v) noexcept {
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(mask)), _mm256_setzero_si256());
}

// The block's mask from the top bits of the bytes of its two halves.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t halves(__m256i low,
                                                                           __m256i high) noexcept {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// The masks of a block from the lookups of its two halves; for a block whose
// upper half is blanks, y is empty and blank_high all ones.
__attribute__((target("avx2"), always_inline)) inline block_masks masks_of(
    const lookups& x, const lookups& y, std::uint64_t blank_high) noexcept {
    block_masks m;
    m.word = ~halves(none_of<word_bits>(x.word), none_of<word_bits>(y.word));
    m.number_start =
        ~halves(none_of<number_start_bits>(x.word), none_of<number_start_bits>(y.word));
    m.underscore = halves(top<3>(x.word), top<3>(y.word));
    m.dot = halves(top<4>(x.word), top<4>(y.word));
    m.exponent = halves(top<5>(x.word), top<5>(y.word));
    m.sign = halves(top<6>(x.word), top<6>(y.word));
    m.blank =
        halves(_mm256_or_si256(x.word, top<4>(x.mark)), _mm256_or_si256(y.word, top<4>(y.mark))) |
        blank_high;
    m.pair = ~halves(none_of<pair_bits>(x.pair), none_of<pair_bits>(y.pair));
    m.line_feed = halves(top<2>(x.first), top<2>(y.first));
    // Quotes, backslashes and comment marks are absent from most blocks of
    // many texts, whose masks one test over both halves settles: the bits of
    // quote, hash and backslash, and of comment slash, closer star and block
    // slash. Line feeds are in too many blocks of layout to be worth it.
    const __m256i rare = _mm256_or_si256(
        _mm256_and_si256(_mm256_or_si256(x.mark, y.mark),
                         _mm256_set1_epi8(static_cast<char>(quote_bit | hash_bit | backslash_bit))),
        _mm256_and_si256(_mm256_or_si256(x.pair, y.pair),
                         _mm256_set1_epi8(static_cast<char>(comment_slash_bit | closer_star_bit |
                                                            block_slash_bit))));
    if (_mm256_testz_si256(rare, rare) != 0) {
        m.quote = m.hash = m.backslash = 0;
        m.comment_slash = m.closer_star = m.block_slash = 0;
        return m;
    }
    m.quote = halves(top<5>(x.mark), top<5>(y.mark));
    m.hash = halves(top<6>(x.mark), top<6>(y.mark));
    m.backslash = halves(top<7>(x.mark), top<7>(y.mark));
    m.comment_slash = halves(top<0>(x.pair), top<0>(y.pair));
    m.closer_star = halves(top<1>(x.pair), top<1>(y.pair));
    m.block_slash = halves(top<7>(x.pair), top<7>(y.pair));
    return m;
}

__attribute__((target("avx2"))) inline block_masks classify(const char* p) noexcept {
    return masks_of(look_up(p), look_up(p + 32), 0);
}

// Where the bytes that make up the end of a text come from, in the two words
// that front16 loads, for each length below 16; -1 for a blank after them.
struct front_tables {
    alignas(16) signed char small[16][16];
    // From byte s on, the bytes 0 to 15 less s and then blanks: for moving a
    // load down by s bytes.
    alignas(16) signed char down[32];

    constexpr front_tables() noexcept : small(), down() {
        for (unsigned n = 0; n < 16; ++n) {
            for (unsigned j = 0; j < 16; ++j) {
                // Fewer than 4 bytes: p[0], p[n / 2] and p[n - 1] in bytes
                // 0 to 2; else the first and last 4 or 8 bytes, one word each.
                const unsigned from = j >= n  ? 0x80u
                                      : n < 4 ? (j == 0       ? 0
                                                 : j == n - 1 ? 2
                                                              : 1)
                                      : n < 8 ? (j < 4 ? j : j + 8 - n)
                                              : (j < 8 ? j : j + 16 - n);
                small[n][j] = static_cast<signed char>(from);
            }
        }
        for (unsigned i = 0; i < 32; ++i) {
            down[i] = static_cast<signed char>(i < 16 ? i : 0x80);
        }
    }
};

inline constexpr front_tables fronts{};

// The bytes of w that index picks, and blanks where it picks none.
__attribute__((target("avx2"), always_inline)) inline __m128i pick(__m128i w,
                                                                   __m128i index) noexcept {
    return _mm_or_si128(
        _mm_shuffle_epi8(w, index),
        _mm_and_si128(_mm_cmplt_epi8(index, _mm_setzero_si128()), _mm_set1_epi8(' ')));
}

// Called only with 0 < n < 16: the n bytes from p and blanks after them, from
// loads that stay within the n bytes, two of them overlapping where n is not
// a width.
__attribute__((target("avx2"), always_inline)) inline __m128i front16(const char* p,
                                                                      std::size_t n) noexcept {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (n >= 8) {
        std::memcpy(&low, p, 8);
        std::memcpy(&high, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        low = first | std::uint64_t{last} << 32;
    } else {
        low = static_cast<unsigned char>(p[0]) |
              static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
              static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    const __m128i w = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    return pick(w, _mm_load_si128(reinterpret_cast<const __m128i*>(fronts.small[n])));
}

// Called only with 0 < n <= 32: the n bytes from p and blanks after them.
__attribute__((target("avx2"), always_inline)) inline __m256i front32(const char* p,
                                                                      std::size_t n) noexcept {
    if (n < 16) {
        return _mm256_set_m128i(_mm_set1_epi8(' '), front16(p, n));
    }
    // The last 16 bytes, moved down to where they go after the first 16.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const __m128i high =
        pick(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(fronts.down + (32 - n))));
    return _mm256_set_m128i(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The 32 bytes after the first byte of v: the rest of v, then the first of after.
__attribute__((target("avx2"), always_inline)) inline __m256i after_first(__m256i v,
                                                                          __m256i after) noexcept {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, after, 0x21), v, 1);
}

// Called only with 0 < n <= 64: stores the n bytes from p at copy, each part
// of 32 bytes with blanks after the text in one store, put together from
// loads within the n bytes, so that each load of a part by classify_stored
// takes its bytes from one store: a wide load over narrower stores waits for
// them to reach the cache, a stall on the path of every short text.
__attribute__((target("avx2"))) inline void store_tail(char* copy, const char* p,
                                                       std::size_t n) noexcept {
    if (n > 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(copy),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        copy += 32;
        p += 32;
        n -= 32;
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(copy), front32(p, n));
}

// The masks of classify for a block whose lower half is v and whose upper
// half is blanks, the bytes after each taken from the same register.
__attribute__((target("avx2"), always_inline)) inline block_masks classify_half(
    __m256i v) noexcept {
    // A blank's lookups: no bit of any group but the space bit in mark,
    // which masks_of reads only for blank, given here as blank_high.
    const __m256i none = _mm256_setzero_si256();
    return masks_of(look_up(v, after_first(v, _mm256_set1_epi8(' '))),
                    lookups{none, none, none, none}, all_bits << 32);
}

// Called only with the lower half of a block stored by store_tail at copy,
// and blanks after it to the block's reach: the masks of classify, from one
// load.
__attribute__((target("avx2"))) inline block_masks classify_stored_half(const char* copy) noexcept {
    return classify_half(_mm256_load_si256(reinterpret_cast<const __m256i*>(copy)));
}

// Called only with 0 < n <= 32 and blanks at copy: stores the n bytes from p
// there as store_tail does, and returns the masks that classify_stored_half
// would read back, from the register stored.
__attribute__((target("avx2"), always_inline)) inline block_masks store_short(
    char* copy, const char* p, std::size_t n) noexcept {
    const __m256i v = front32(p, n);
    _mm256_store_si256(reinterpret_cast<__m256i*>(copy), v);
    return classify_half(v);
}

// Called only with a block stored by store_tail at copy, and blanks after
// it to the block's reach: the masks of classify, from one load a half.
__attribute__((target("avx2"))) inline block_masks classify_stored(const char* copy) noexcept {
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(copy));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(copy + 32));
    return masks_of(look_up(low, after_first(low, high)),
                    look_up(high, after_first(high, _mm256_set1_epi8(' '))), 0);
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t closers_of_half(
    const char* p, comment_kind kind) noexcept {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i closer =
        kind == comment_kind::line
            ? _mm256_cmpeq_epi8(c, _mm256_set1_epi8('\n'))
            : _mm256_and_si256(
                  _mm256_cmpeq_epi8(c, _mm256_set1_epi8('*')),
                  _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)),
                                    _mm256_set1_epi8('/')));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(closer));
}

__attribute__((target("avx2"))) inline std::uint64_t comment_closers(const char* p,
                                                                     comment_kind kind) noexcept {
    return closers_of_half(p, kind) | closers_of_half(p + 32, kind) << 32;
}

}  // namespace avx2

// Every processor with AVX2 has tzcnt too.
struct avx2_path {
    static constexpr bool has_tzcnt = true;
    __attribute__((target("avx2"))) static block_masks classify(const char* p) noexcept {
        return avx2::classify(p);
    }
    __attribute__((target("avx2"))) static void store_tail(char* copy, const char* p,
                                                           std::size_t n) noexcept {
        avx2::store_tail(copy, p, n);
    }
    __attribute__((target("avx2"))) static block_masks classify_stored_half(
        const char* copy) noexcept {
        return avx2::classify_stored_half(copy);
    }
    __attribute__((target("avx2"))) static block_masks store_short(char* copy, const char* p,
                                                                   std::size_t n) noexcept {
        return avx2::store_short(copy, p, n);
    }
    __attribute__((target("avx2"))) static block_masks classify_stored(const char* copy) noexcept {
        return avx2::classify_stored(copy);
    }
    __attribute__((target("avx2"))) static std::uint64_t comment_closers(
        const char* p, comment_kind kind) noexcept {
        return avx2::comment_closers(p, kind);
    }
};

}  // namespace detail
}  // namespace exprlex

#endif  // EXPRLEX_AVX2_BLOCKS
