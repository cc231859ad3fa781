// Character classes of 64 bytes at once, as bit masks: bit i of each mask
// tells the class of byte i of the block. The scanner's bulk path finds the
// tokens of a block in these masks. One portable classifier, and SSE2 and
// AVX2 forms of it on x86-64, chosen at run time; all give the same masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EXPRLEX_X86_BLOCKS 1
#include <immintrin.h>
#endif

namespace exprlex {
namespace detail {

// The bytes a classifier reads: the block and the one after it, which tells
// whether the block's last byte begins a two-character operator.
constexpr std::size_t block_reach = 65;

struct block_masks {
    // Letters, digits, '_' and '.': the characters of names and numbers.
    std::uint64_t word;
    // Digits and '.', which begin a number.
    std::uint64_t number_start;
    std::uint64_t underscore;
    std::uint64_t dot;
    // 'e' and 'E', the exponent letters.
    std::uint64_t exponent;
    // '+' and '-', the signs an exponent may carry.
    std::uint64_t sign;
    std::uint64_t blank;
    std::uint64_t quote;
    std::uint64_t backslash;
    std::uint64_t hash;
    std::uint64_t slash;
    std::uint64_t star;
    std::uint64_t line_feed;
    // The byte and the next one form a two-character operator.
    std::uint64_t pair;
};

using classifier = void (*)(const char* p, block_masks& m) noexcept;

// Class bits of one byte, for the portable classifier.
enum : std::uint16_t {
    class_letter = 1 << 0,
    class_digit = 1 << 1,
    class_underscore = 1 << 2,
    class_dot = 1 << 3,
    class_exponent = 1 << 4,
    class_sign = 1 << 5,
    class_blank = 1 << 6,
    class_quote = 1 << 8,
    class_backslash = 1 << 9,
    class_hash = 1 << 10,
    class_slash = 1 << 11,
    class_star = 1 << 12,
    class_line_feed = 1 << 13,
};

constexpr std::uint16_t byte_classes(unsigned char c) noexcept {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return static_cast<std::uint16_t>(
        (letter ? class_letter : 0) | (c >= '0' && c <= '9' ? class_digit : 0) |
        (c == '_' ? class_underscore : 0) | (c == '.' ? class_dot : 0) |
        (c == 'e' || c == 'E' ? class_exponent : 0) | (c == '+' || c == '-' ? class_sign : 0) |
        ((c >= 8 && c <= 13) || c == ' ' ? class_blank : 0) | (c == '\'' ? class_quote : 0) |
        (c == '\\' ? class_backslash : 0) | (c == '#' ? class_hash : 0) |
        (c == '/' ? class_slash : 0) | (c == '*' ? class_star : 0) |
        (c == '\n' ? class_line_feed : 0));
}

constexpr bool forms_pair(unsigned char c0, unsigned char c1) noexcept {
    return (c0 == '<' && (c1 == '=' || c1 == '>' || c1 == '<')) ||
           (c0 == '>' && (c1 == '=' || c1 == '>')) ||
           ((c0 == '!' || c0 == '=' || c0 == ':') && c1 == '=');
}

struct byte_class_table {
    std::uint16_t classes[256];
    constexpr byte_class_table() noexcept : classes() {
        for (unsigned c = 0; c < 256; ++c) {
            classes[c] = byte_classes(static_cast<unsigned char>(c));
        }
    }
};

inline constexpr byte_class_table byte_class_of{};

// The reference: one byte at a time through a table.
inline void classify_portable(const char* p, block_masks& m) noexcept {
    m = block_masks{};
    for (unsigned i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const auto c = static_cast<unsigned char>(p[i]);
        const std::uint16_t k = byte_class_of.classes[c];
        m.word |= (k & (class_letter | class_digit | class_underscore | class_dot)) ? bit : 0;
        m.number_start |= (k & (class_digit | class_dot)) ? bit : 0;
        m.underscore |= (k & class_underscore) ? bit : 0;
        m.dot |= (k & class_dot) ? bit : 0;
        m.exponent |= (k & class_exponent) ? bit : 0;
        m.sign |= (k & class_sign) ? bit : 0;
        m.blank |= (k & class_blank) ? bit : 0;
        m.quote |= (k & class_quote) ? bit : 0;
        m.backslash |= (k & class_backslash) ? bit : 0;
        m.hash |= (k & class_hash) ? bit : 0;
        m.slash |= (k & class_slash) ? bit : 0;
        m.star |= (k & class_star) ? bit : 0;
        m.line_feed |= (k & class_line_feed) ? bit : 0;
        m.pair |= forms_pair(c, static_cast<unsigned char>(p[i + 1])) ? bit : 0;
    }
}

#ifdef EXPRLEX_X86_BLOCKS

// 32 copies of one byte, for comparing a vector against it from memory:
// compilers otherwise build each such constant in registers, and spill them.
template <int x>
struct splat {
    alignas(32) static constexpr char bytes[32] = {x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x,
                                                   x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x};
};

// The classes of one vector of bytes c, whose next bytes are c1, added to m
// at bit shift. The V_ operations are those of one instruction set. A byte
// lies in [lo, lo + n) exactly when, moved down by lo and across by 128, it
// compares below n - 128 as a signed byte: the unsigned range test that SSE2
// and AVX2 lack. Setting bit 5 folds upper case onto lower case and moves no
// other byte into 'a' to 'z'.
#define EXPRLEX_K(x) V_LOAD(splat<static_cast<char>(x)>::bytes)
#define EXPRLEX_EQ(v, x) V_CMPEQ(v, EXPRLEX_K(x))
#define EXPRLEX_IN(v, lo, n) V_CMPGT(EXPRLEX_K((n)-128), V_ADD(v, EXPRLEX_K(128 - (lo))))
#define EXPRLEX_BITS(v, shift) \
    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(V_MOVEMASK(v))) << (shift))
#define EXPRLEX_CLASSIFY(V, c, c1, shift, m, OP)                                               \
    do {                                                                                       \
        const V lower = V_OR(c, EXPRLEX_K(0x20));                                              \
        const V letter = EXPRLEX_IN(lower, 'a', 26);                                           \
        const V digit = EXPRLEX_IN(c, '0', 10);                                                \
        const V underscore = EXPRLEX_EQ(c, '_');                                               \
        const V dot = EXPRLEX_EQ(c, '.');                                                      \
        const V quote = EXPRLEX_EQ(c, '\'');                                                   \
        const V backslash = EXPRLEX_EQ(c, '\\');                                               \
        const V hash = EXPRLEX_EQ(c, '#');                                                     \
        const V equal1 = EXPRLEX_EQ(c1, '=');                                                  \
        const V greater1 = EXPRLEX_EQ(c1, '>');                                                \
        const V pair = V_OR(                                                                   \
            V_OR(V_AND(EXPRLEX_EQ(c, '<'), V_OR(V_OR(equal1, greater1), EXPRLEX_EQ(c1, '<'))), \
                 V_AND(EXPRLEX_EQ(c, '>'), V_OR(equal1, greater1))),                           \
            V_AND(V_OR(V_OR(EXPRLEX_EQ(c, '!'), EXPRLEX_EQ(c, '=')), EXPRLEX_EQ(c, ':')),      \
                  equal1));                                                                    \
        m.word OP EXPRLEX_BITS(V_OR(V_OR(letter, digit), V_OR(underscore, dot)), shift);       \
        m.number_start OP EXPRLEX_BITS(V_OR(digit, dot), shift);                               \
        m.underscore OP EXPRLEX_BITS(underscore, shift);                                       \
        m.dot OP EXPRLEX_BITS(dot, shift);                                                     \
        m.exponent OP EXPRLEX_BITS(EXPRLEX_EQ(lower, 'e'), shift);                             \
        m.sign OP EXPRLEX_BITS(V_OR(EXPRLEX_EQ(c, '+'), EXPRLEX_EQ(c, '-')), shift);           \
        m.blank OP EXPRLEX_BITS(V_OR(EXPRLEX_IN(c, 8, 6), EXPRLEX_EQ(c, ' ')), shift);         \
        m.quote OP EXPRLEX_BITS(quote, shift);                                                 \
        m.backslash OP EXPRLEX_BITS(backslash, shift);                                         \
        m.hash OP EXPRLEX_BITS(hash, shift);                                                   \
        m.slash OP EXPRLEX_BITS(EXPRLEX_EQ(c, '/'), shift);                                    \
        m.star OP EXPRLEX_BITS(EXPRLEX_EQ(c, '*'), shift);                                     \
        m.line_feed OP EXPRLEX_BITS(EXPRLEX_EQ(c, '\n'), shift);                               \
        m.pair OP EXPRLEX_BITS(pair, shift);                                                   \
    } while (false)

#define V_LOAD(bytes) _mm_load_si128(reinterpret_cast<const __m128i*>(bytes))
#define V_ADD _mm_add_epi8
#define V_CMPEQ _mm_cmpeq_epi8
#define V_CMPGT _mm_cmpgt_epi8
#define V_OR _mm_or_si128
#define V_AND _mm_and_si128
#define V_ANDNOT _mm_andnot_si128
#define V_MOVEMASK _mm_movemask_epi8

inline void classify_sse2(const char* p, block_masks& m) noexcept {
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part + 1));
        if (part == 0) {
            EXPRLEX_CLASSIFY(__m128i, c, c1, 0, m, =);
        } else {
            EXPRLEX_CLASSIFY(__m128i, c, c1, 16 * part, m, |=);
        }
    }
}

#undef V_LOAD
#undef V_ADD
#undef V_CMPEQ
#undef V_CMPGT
#undef V_OR
#undef V_AND
#undef V_ANDNOT
#undef V_MOVEMASK

#undef EXPRLEX_CLASSIFY
#undef EXPRLEX_BITS
#undef EXPRLEX_IN
#undef EXPRLEX_EQ
#undef EXPRLEX_K

// With AVX2 each byte's classes come from two table lookups, one by each
// half of the byte: a class is one bit, set in both tables exactly for the
// low and high halves of its characters, so the bitwise and of the two
// lookups holds the byte's classes. A class whose characters are not one
// such product of halves takes two bits. Bytes from 128 up find no class in
// the table of high halves.
struct nibble_tables {
    alignas(32) unsigned char low[3][32];
    alignas(32) unsigned char high[3][32];

    // Which bits of three tables each class of characters holds, by table
    // and bit: a class is the characters whose halves both lie in its sets.
    struct entry {
        unsigned table;
        unsigned bit;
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
        constexpr unsigned all_from_1 = 0xfffe;
        constexpr unsigned up_to_10 = 0x07ff;
        const entry entries[] = {
            {0, 0, all_from_1, set({4, 6})},  // letters A to O, a to o
            {0, 1, up_to_10, set({5, 7})},    // letters P to Z, p to z
            {0, 2, 0x03ff, set({3})},         // digits
            {0, 3, set({15}), set({5})},      // '_'
            {0, 4, set({14}), set({2})},      // '.'
            {0, 5, set({5}), set({4, 6})},    // 'E', 'e'
            {0, 6, set({11, 13}), set({2})},  // '+', '-'
            {0, 7, 0x3f00, set({0})},         // backspace to carriage return
            {1, 4, set({0}), set({2})},       // space
            {1, 5, set({7}), set({2})},       // quote
            {1, 6, set({3}), set({2})},       // '#'
            {1, 7, set({12}), set({5})},      // backslash
            {2, 0, set({15}), set({2})},      // '/'
            {2, 1, set({10}), set({2})},      // '*'
            {2, 2, set({10}), set({0})},      // line feed
            {2, 3, set({12}), set({3})},      // '<'
            {2, 4, set({14}), set({3})},      // '>'
            {2, 5, set({10, 13}), set({3})},  // ':', '='
            {2, 6, set({1}), set({2})},       // '!'
            {2, 7, set({13}), set({3})},      // '='
        };
        for (const entry& e : entries) {
            for (unsigned half = 0; half < 16; ++half) {
                for (unsigned copy = 0; copy < 32; copy += 16) {
                    if ((e.lows >> half) & 1) {
                        low[e.table][half + copy] |= static_cast<unsigned char>(1u << e.bit);
                    }
                    if ((e.highs >> half) & 1) {
                        high[e.table][half + copy] |= static_cast<unsigned char>(1u << e.bit);
                    }
                }
            }
        }
    }
};

inline constexpr nibble_tables nibbles{};

// The classes of 32 bytes from p, as 32-bit masks.
struct half_masks {
    std::uint32_t word, number_start, underscore, dot, exponent, sign, blank, quote, backslash,
        hash, slash, star, line_feed, less, greater, colon_equal, bang, equal;
};

__attribute__((target("avx2"))) inline void classify_half_avx2(const char* p,
                                                               half_masks& h) noexcept {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i low_half = _mm256_set1_epi8(0x0f);
    const __m256i lo = _mm256_and_si256(c, low_half);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(c, 4), low_half);
#define EXPRLEX_CLASSES(k)                                                                        \
    _mm256_and_si256(                                                                             \
        _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(nibbles.low[k])),  \
                            lo),                                                                  \
        _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(nibbles.high[k])), \
                            hi))
    const __m256i a = EXPRLEX_CLASSES(0);
    const __m256i b = EXPRLEX_CLASSES(1);
    const __m256i d = EXPRLEX_CLASSES(2);
#undef EXPRLEX_CLASSES
    // Bit k of each byte moved to its top bit, where movemask reads it; the
    // shift crosses into the next byte only below its top bit.
#define EXPRLEX_BIT(v, k) \
    static_cast<std::uint32_t>(_mm256_movemask_epi8((k) == 7 ? (v) : _mm256_slli_epi16(v, 7 - (k))))
    // A byte with none of the bits in mask.
#define EXPRLEX_NONE(v, mask)                        \
    static_cast<std::uint32_t>(_mm256_movemask_epi8( \
        _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(mask)), _mm256_setzero_si256())))
    h.word = ~EXPRLEX_NONE(a, 0x1f);
    h.number_start = ~EXPRLEX_NONE(a, 0x14);
    h.underscore = EXPRLEX_BIT(a, 3);
    h.dot = EXPRLEX_BIT(a, 4);
    h.exponent = EXPRLEX_BIT(a, 5);
    h.sign = EXPRLEX_BIT(a, 6);
    h.blank = EXPRLEX_BIT(a, 7) | EXPRLEX_BIT(b, 4);
    h.quote = EXPRLEX_BIT(b, 5);
    h.hash = EXPRLEX_BIT(b, 6);
    h.backslash = EXPRLEX_BIT(b, 7);
    h.slash = EXPRLEX_BIT(d, 0);
    h.star = EXPRLEX_BIT(d, 1);
    h.line_feed = EXPRLEX_BIT(d, 2);
    h.less = EXPRLEX_BIT(d, 3);
    h.greater = EXPRLEX_BIT(d, 4);
    h.colon_equal = EXPRLEX_BIT(d, 5);
    h.bang = EXPRLEX_BIT(d, 6);
    h.equal = EXPRLEX_BIT(d, 7);
#undef EXPRLEX_BIT
#undef EXPRLEX_NONE
}

__attribute__((target("avx2"))) inline void classify_avx2(const char* p, block_masks& m) noexcept {
    half_masks h0;
    half_masks h1;
    classify_half_avx2(p, h0);
    classify_half_avx2(p + 32, h1);
    auto join = [](std::uint32_t low, std::uint32_t high) {
        return low | (static_cast<std::uint64_t>(high) << 32);
    };
    m.word = join(h0.word, h1.word);
    m.number_start = join(h0.number_start, h1.number_start);
    m.underscore = join(h0.underscore, h1.underscore);
    m.dot = join(h0.dot, h1.dot);
    m.exponent = join(h0.exponent, h1.exponent);
    m.sign = join(h0.sign, h1.sign);
    m.blank = join(h0.blank, h1.blank);
    m.quote = join(h0.quote, h1.quote);
    m.backslash = join(h0.backslash, h1.backslash);
    m.hash = join(h0.hash, h1.hash);
    m.slash = join(h0.slash, h1.slash);
    m.star = join(h0.star, h1.star);
    m.line_feed = join(h0.line_feed, h1.line_feed);
    // The second characters of pairs are the same classes one bit on, and
    // the byte after the block for the last bit.
    const auto next = static_cast<unsigned char>(p[64]);
    const std::uint64_t less = join(h0.less, h1.less);
    const std::uint64_t greater = join(h0.greater, h1.greater);
    const std::uint64_t equal = join(h0.equal, h1.equal);
    const std::uint64_t less_after = (less >> 1) | (std::uint64_t{next == '<'} << 63);
    const std::uint64_t greater_after = (greater >> 1) | (std::uint64_t{next == '>'} << 63);
    const std::uint64_t equal_after = (equal >> 1) | (std::uint64_t{next == '='} << 63);
    m.pair = (less & (equal_after | greater_after | less_after)) |
             (greater & (equal_after | greater_after)) |
             ((join(h0.colon_equal, h1.colon_equal) | join(h0.bang, h1.bang)) & equal_after);
}

#endif  // EXPRLEX_X86_BLOCKS

}  // namespace detail
}  // namespace exprlex
