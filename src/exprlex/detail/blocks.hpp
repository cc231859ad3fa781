// Character classes of 64 bytes at once, as bit masks: bit i of each mask
// tells the class of byte i of the block. The scanner's bulk path finds the
// tokens of a block in these masks. One portable classifier, and SSE2 and
// AVX2 forms of it on x86-64, chosen at run time; all give the same masks.
// Beside each, a finder of the closers of comments alone.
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
    std::uint64_t line_feed;
    // A '/' that a '/' or a '*' follows: a comment opener.
    std::uint64_t comment_slash;
    // A '/' that a '*' follows: a block comment's opener.
    std::uint64_t block_slash;
    // A '*' that a '/' follows: the closer of a block comment.
    std::uint64_t closer_star;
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
    class_quote = 1 << 7,
    class_backslash = 1 << 8,
    class_hash = 1 << 9,
    class_line_feed = 1 << 10,
};

constexpr std::uint16_t byte_classes(unsigned char c) noexcept {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return static_cast<std::uint16_t>(
        (letter ? class_letter : 0) | (c >= '0' && c <= '9' ? class_digit : 0) |
        (c == '_' ? class_underscore : 0) | (c == '.' ? class_dot : 0) |
        (c == 'e' || c == 'E' ? class_exponent : 0) | (c == '+' || c == '-' ? class_sign : 0) |
        ((c >= 8 && c <= 13) || c == ' ' ? class_blank : 0) | (c == '\'' ? class_quote : 0) |
        (c == '\\' ? class_backslash : 0) | (c == '#' ? class_hash : 0) |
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
        const auto c1 = static_cast<unsigned char>(p[i + 1]);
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
        m.line_feed |= (k & class_line_feed) ? bit : 0;
        m.comment_slash |= c == '/' && (c1 == '/' || c1 == '*') ? bit : 0;
        m.block_slash |= c == '/' && c1 == '*' ? bit : 0;
        m.closer_star |= c == '*' && c1 == '/' ? bit : 0;
        m.pair |= forms_pair(c, c1) ? bit : 0;
    }
}

// The closers of a comment that goes on past a block, looked for with no
// other class: the rest of its body then costs a compare or two per 16 or 32
// bytes. For a line comment, the line feeds of the 64 bytes; for a block
// comment, each '*' that a '/' follows, with the byte after them.
inline std::uint64_t comment_closers_portable(const char* p, bool line) noexcept {
    std::uint64_t m = 0;
    for (unsigned i = 0; i < 64; ++i) {
        const bool closer = line ? p[i] == '\n' : p[i] == '*' && p[i + 1] == '/';
        m |= std::uint64_t{closer} << i;
    }
    return m;
}

#ifdef EXPRLEX_X86_BLOCKS

// 32 copies of one byte, for comparing a vector against it from memory:
// compilers otherwise build each such constant in registers, and spill them.
template <int x>
struct splat {
    alignas(32) static constexpr char bytes[32] = {x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x,
                                                   x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x};
};

#define V_LOAD(bytes) _mm_load_si128(reinterpret_cast<const __m128i*>(bytes))
#define EXPRLEX_K(x) V_LOAD(splat<static_cast<char>(x)>::bytes)
#define EXPRLEX_EQ(v, x) _mm_cmpeq_epi8(v, EXPRLEX_K(x))
// A byte lies in [lo, lo + n) exactly when, moved down by lo and across by
// 128, it compares below n - 128 as a signed byte: the unsigned range test
// that SSE2 lacks.
#define EXPRLEX_IN(v, lo, n) \
    _mm_cmpgt_epi8(EXPRLEX_K((n)-128), _mm_add_epi8(v, EXPRLEX_K(128 - (lo))))
#define EXPRLEX_BITS(v) \
    (static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift)

// With SSE2, each class by comparisons, 16 bytes at a time. Setting bit 5
// folds upper case onto lower case and moves no other byte into 'a' to 'z'.
inline void classify_sse2(const char* p, block_masks& m) noexcept {
    m = block_masks{};
    for (unsigned part = 0; part < 4; ++part) {
        const unsigned shift = 16 * part;
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift + 1));
        const __m128i lower = _mm_or_si128(c, EXPRLEX_K(0x20));
        const __m128i digit = EXPRLEX_IN(c, '0', 10);
        const __m128i dot = EXPRLEX_EQ(c, '.');
        const __m128i underscore = EXPRLEX_EQ(c, '_');
        const __m128i equal1 = EXPRLEX_EQ(c1, '=');
        const __m128i greater1 = EXPRLEX_EQ(c1, '>');
        const __m128i slash1 = EXPRLEX_EQ(c1, '/');
        const __m128i pair = _mm_or_si128(
            _mm_or_si128(
                _mm_and_si128(EXPRLEX_EQ(c, '<'),
                              _mm_or_si128(_mm_or_si128(equal1, greater1), EXPRLEX_EQ(c1, '<'))),
                _mm_and_si128(EXPRLEX_EQ(c, '>'), _mm_or_si128(equal1, greater1))),
            _mm_and_si128(_mm_or_si128(_mm_or_si128(EXPRLEX_EQ(c, '!'), EXPRLEX_EQ(c, '=')),
                                       EXPRLEX_EQ(c, ':')),
                          equal1));
        m.word |= EXPRLEX_BITS(_mm_or_si128(_mm_or_si128(EXPRLEX_IN(lower, 'a', 26), digit),
                                            _mm_or_si128(underscore, dot)));
        m.number_start |= EXPRLEX_BITS(_mm_or_si128(digit, dot));
        m.underscore |= EXPRLEX_BITS(underscore);
        m.dot |= EXPRLEX_BITS(dot);
        m.exponent |= EXPRLEX_BITS(EXPRLEX_EQ(lower, 'e'));
        m.sign |= EXPRLEX_BITS(_mm_or_si128(EXPRLEX_EQ(c, '+'), EXPRLEX_EQ(c, '-')));
        m.blank |= EXPRLEX_BITS(_mm_or_si128(EXPRLEX_IN(c, 8, 6), EXPRLEX_EQ(c, ' ')));
        m.quote |= EXPRLEX_BITS(EXPRLEX_EQ(c, '\''));
        m.backslash |= EXPRLEX_BITS(EXPRLEX_EQ(c, '\\'));
        m.hash |= EXPRLEX_BITS(EXPRLEX_EQ(c, '#'));
        m.line_feed |= EXPRLEX_BITS(EXPRLEX_EQ(c, '\n'));
        m.comment_slash |= EXPRLEX_BITS(
            _mm_and_si128(EXPRLEX_EQ(c, '/'), _mm_or_si128(slash1, EXPRLEX_EQ(c1, '*'))));
        m.block_slash |= EXPRLEX_BITS(_mm_and_si128(EXPRLEX_EQ(c, '/'), EXPRLEX_EQ(c1, '*')));
        m.closer_star |= EXPRLEX_BITS(_mm_and_si128(EXPRLEX_EQ(c, '*'), slash1));
        m.pair |= EXPRLEX_BITS(pair);
    }
}

inline std::uint64_t comment_closers_sse2(const char* p, bool line) noexcept {
    std::uint64_t m = 0;
    for (unsigned part = 0; part < 4; ++part) {
        const unsigned shift = 16 * part;
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift));
        if (line) {
            m |= EXPRLEX_BITS(EXPRLEX_EQ(c, '\n'));
        } else {
            const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + shift + 1));
            m |= EXPRLEX_BITS(_mm_and_si128(EXPRLEX_EQ(c, '*'), EXPRLEX_EQ(c1, '/')));
        }
    }
    return m;
}

#undef EXPRLEX_BITS
#undef EXPRLEX_IN
#undef EXPRLEX_EQ
#undef EXPRLEX_K
#undef V_LOAD

// With AVX2 each byte's classes come from two table lookups, one by each
// half of the byte: a class is one bit, set in both tables exactly for the
// low and high halves of its characters, so the bitwise and of the two
// lookups holds the byte's classes. A class whose characters are not one
// such product of halves takes two bits. Bytes from 128 up find no class in
// the table of high halves. Table d holds classes of a byte as the first of
// two, table e those of the byte after it, with the same bits for the pairs
// they make: d and e of the same position hold a bit in common exactly when
// the two bytes form a pair, a comment opener or a closer.
struct nibble_tables {
    alignas(32) unsigned char low[4][32];
    alignas(32) unsigned char high[4][32];

    // A class: the characters whose low half is in lows and high half in highs.
    struct entry {
        unsigned table;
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
        const entry entries[] = {
            {0, 1u << 0, 0xfffe, set({4, 6})},            // letters A to O, a to o
            {0, 1u << 1, 0x07ff, set({5, 7})},            // letters P to Z, p to z
            {0, 1u << 2, 0x03ff, set({3})},               // digits
            {0, 1u << 3, set({15}), set({5})},            // '_'
            {0, 1u << 4, set({14}), set({2})},            // '.'
            {0, 1u << 5, set({5}), set({4, 6})},          // 'E', 'e'
            {0, 1u << 6, set({11, 13}), set({2})},        // '+', '-'
            {0, 1u << 7, 0x3f00, set({0})},               // backspace to carriage return
            {1, 1u << 4, set({0}), set({2})},             // space
            {1, 1u << 5, set({7}), set({2})},             // quote
            {1, 1u << 6, set({3}), set({2})},             // '#'
            {1, 1u << 7, set({12}), set({5})},            // backslash
            {2, 1u << 0 | 1u << 7, set({15}), set({2})},  // '/' first
            {2, 1u << 1, set({10}), set({2})},            // '*' first
            {2, 1u << 2, set({10}), set({0})},            // line feed
            {2, 1u << 3, set({12}), set({3})},            // '<' first
            {2, 1u << 4, set({14}), set({3})},            // '>' first
            {2, 1u << 5, set({10, 13}), set({3})},        // ':', '=' first
            {2, 1u << 6, set({1}), set({2})},             // '!' first
            {3, 1u << 0, set({10, 15}), set({2})},        // '*' or '/' after a '/'
            {3, 1u << 1, set({15}), set({2})},            // '/' after a '*'
            {3, 1u << 7, set({10}), set({2})},            // '*' after a '/'
            {3, 0x78, set({13}), set({3})},               // '=' after any first of a pair
            {3, 0x18, set({14}), set({3})},               // '>' after '<' or '>'
            {3, 0x08, set({12}), set({3})},               // '<' after '<'
        };
        for (const entry& e : entries) {
            for (unsigned half = 0; half < 16; ++half) {
                for (unsigned copy = 0; copy < 32; copy += 16) {
                    if ((e.lows >> half) & 1) {
                        low[e.table][half + copy] |= static_cast<unsigned char>(e.bits);
                    }
                    if ((e.highs >> half) & 1) {
                        high[e.table][half + copy] |= static_cast<unsigned char>(e.bits);
                    }
                }
            }
        }
    }
};

inline constexpr nibble_tables nibbles{};

// The classes of the 32 bytes from p, by table.
struct nibble_classes {
    __m256i a, b, d, de;
};

#define EXPRLEX_LOOKUP(c, k)                                                                      \
    _mm256_and_si256(                                                                             \
        _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(nibbles.low[k])),  \
                            _mm256_and_si256(c, _mm256_set1_epi8(0x0f))),                         \
        _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(nibbles.high[k])), \
                            _mm256_and_si256(_mm256_srli_epi16(c, 4), _mm256_set1_epi8(0x0f))))

__attribute__((target("avx2"), always_inline)) inline void nibble_lookup(
    const char* p, nibble_classes& n) noexcept {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    n.a = EXPRLEX_LOOKUP(c, 0);
    n.b = EXPRLEX_LOOKUP(c, 1);
    n.d = EXPRLEX_LOOKUP(c, 2);
    n.de = _mm256_and_si256(n.d, EXPRLEX_LOOKUP(c1, 3));
}

#undef EXPRLEX_LOOKUP

__attribute__((target("avx2"))) inline void classify_avx2(const char* p, block_masks& m) noexcept {
    nibble_classes x;
    nibble_classes y;
    nibble_lookup(p, x);
    nibble_lookup(p + 32, y);
    // Bit k of each byte moved to its top bit, where movemask reads it; the
    // shift crosses into the next byte only below its top bit.
#define EXPRLEX_TOP(v, k) ((k) == 7 ? (v) : _mm256_slli_epi16(v, 7 - (k)))
    // The two halves of a mask made by f from each half's classes.
#define EXPRLEX_MASK(f)                                                                   \
    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(f(x)))) | \
     static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(f(y)))) << 32)
    // Bytes with any of the bits in mask, as the complement of those with none.
#define EXPRLEX_ANY(v, mask) \
    _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(mask)), _mm256_setzero_si256())
#define EXPRLEX_WORD(n) EXPRLEX_ANY(n.a, 0x1f)
#define EXPRLEX_NUMBER_START(n) EXPRLEX_ANY(n.a, 0x14)
#define EXPRLEX_UNDERSCORE(n) EXPRLEX_TOP(n.a, 3)
#define EXPRLEX_DOT(n) EXPRLEX_TOP(n.a, 4)
#define EXPRLEX_EXPONENT(n) EXPRLEX_TOP(n.a, 5)
#define EXPRLEX_SIGN(n) EXPRLEX_TOP(n.a, 6)
#define EXPRLEX_BLANK(n) _mm256_or_si256(n.a, EXPRLEX_TOP(n.b, 4))
#define EXPRLEX_QUOTE(n) EXPRLEX_TOP(n.b, 5)
#define EXPRLEX_HASH(n) EXPRLEX_TOP(n.b, 6)
#define EXPRLEX_BACKSLASH(n) n.b
#define EXPRLEX_LINE_FEED(n) EXPRLEX_TOP(n.d, 2)
#define EXPRLEX_COMMENT_SLASH(n) EXPRLEX_TOP(n.de, 0)
#define EXPRLEX_CLOSER_STAR(n) EXPRLEX_TOP(n.de, 1)
#define EXPRLEX_BLOCK_SLASH(n) EXPRLEX_TOP(n.de, 7)
#define EXPRLEX_PAIR(n) EXPRLEX_ANY(n.de, 0x78)
    m.word = ~EXPRLEX_MASK(EXPRLEX_WORD);
    m.number_start = ~EXPRLEX_MASK(EXPRLEX_NUMBER_START);
    m.underscore = EXPRLEX_MASK(EXPRLEX_UNDERSCORE);
    m.dot = EXPRLEX_MASK(EXPRLEX_DOT);
    m.exponent = EXPRLEX_MASK(EXPRLEX_EXPONENT);
    m.sign = EXPRLEX_MASK(EXPRLEX_SIGN);
    m.blank = EXPRLEX_MASK(EXPRLEX_BLANK);
    m.pair = ~EXPRLEX_MASK(EXPRLEX_PAIR);
    m.line_feed = EXPRLEX_MASK(EXPRLEX_LINE_FEED);
    // Quotes, backslashes and comment marks are absent from most blocks of
    // many texts, whose masks one test over both halves settles: their bits
    // 5 to 7 of table b and 0, 1 and 7 of the pair classes. Line feeds are
    // in too many blocks of layout to be worth the branch.
    const __m256i rare =
        _mm256_or_si256(_mm256_and_si256(_mm256_or_si256(x.b, y.b), _mm256_set1_epi8(-32)),
                        _mm256_and_si256(_mm256_or_si256(x.de, y.de), _mm256_set1_epi8(-125)));
    if (_mm256_testz_si256(rare, rare) != 0) {
        m.quote = m.hash = m.backslash = 0;
        m.comment_slash = m.closer_star = m.block_slash = 0;
        return;
    }
    m.quote = EXPRLEX_MASK(EXPRLEX_QUOTE);
    m.hash = EXPRLEX_MASK(EXPRLEX_HASH);
    m.backslash = EXPRLEX_MASK(EXPRLEX_BACKSLASH);
    m.comment_slash = EXPRLEX_MASK(EXPRLEX_COMMENT_SLASH);
    m.closer_star = EXPRLEX_MASK(EXPRLEX_CLOSER_STAR);
    m.block_slash = EXPRLEX_MASK(EXPRLEX_BLOCK_SLASH);
#undef EXPRLEX_PAIR
#undef EXPRLEX_BLOCK_SLASH
#undef EXPRLEX_CLOSER_STAR
#undef EXPRLEX_COMMENT_SLASH
#undef EXPRLEX_LINE_FEED
#undef EXPRLEX_BACKSLASH
#undef EXPRLEX_HASH
#undef EXPRLEX_QUOTE
#undef EXPRLEX_BLANK
#undef EXPRLEX_SIGN
#undef EXPRLEX_EXPONENT
#undef EXPRLEX_DOT
#undef EXPRLEX_UNDERSCORE
#undef EXPRLEX_NUMBER_START
#undef EXPRLEX_WORD
#undef EXPRLEX_ANY
#undef EXPRLEX_MASK
#undef EXPRLEX_TOP
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t comment_closers_half(
    const char* p, bool line) noexcept {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i closer =
        line ? _mm256_cmpeq_epi8(c, _mm256_set1_epi8('\n'))
             : _mm256_and_si256(
                   _mm256_cmpeq_epi8(c, _mm256_set1_epi8('*')),
                   _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)),
                                     _mm256_set1_epi8('/')));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(closer));
}

__attribute__((target("avx2"))) inline std::uint64_t comment_closers_avx2(const char* p,
                                                                          bool line) noexcept {
    return comment_closers_half(p, line) | comment_closers_half(p + 32, line) << 32;
}

#endif  // EXPRLEX_X86_BLOCKS

// What the path of each classifier brings besides its masks: the finder of
// comment closers for its instruction set, and whether its walk may take
// bits with tzcnt, which every processor with AVX2 has. Told by
// specialization, since comparing the addresses of two functions is not a
// constant expression to every compiler.
template <classifier classify>
struct path_of {
    static constexpr bool has_tzcnt = false;
    static std::uint64_t comment_closers(const char* p, bool line) noexcept {
        return comment_closers_portable(p, line);
    }
};
#ifdef EXPRLEX_X86_BLOCKS
template <>
struct path_of<classify_sse2> {
    static constexpr bool has_tzcnt = false;
    static std::uint64_t comment_closers(const char* p, bool line) noexcept {
        return comment_closers_sse2(p, line);
    }
};
template <>
struct path_of<classify_avx2> {
    static constexpr bool has_tzcnt = true;
    __attribute__((target("avx2"))) static std::uint64_t comment_closers(const char* p,
                                                                         bool line) noexcept {
        return comment_closers_avx2(p, line);
    }
};
#endif

}  // namespace detail
}  // namespace exprlex
