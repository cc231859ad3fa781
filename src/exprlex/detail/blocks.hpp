// Character classes of 64 bytes at once, as bit masks: bit i of each mask
// tells the class of byte i of the block. The scanner's bulk path finds the
// tokens of a block in these masks. One portable classifier, and SSE2 and
// AVX2 forms of it on x86-64, chosen at run time; all give the same masks.
#pragma once

#include <cstddef>
#include <cstdint>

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
    std::uint64_t letter;
    std::uint64_t digit;
    std::uint64_t underscore;
    std::uint64_t dot;
    // 'e' and 'E', the exponent letters.
    std::uint64_t exponent;
    // '+' and '-', the signs an exponent may carry.
    std::uint64_t sign;
    std::uint64_t blank;
    // The 22 characters that begin operators, ';', '&' and '|' among them.
    std::uint64_t op;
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
    class_op = 1 << 7,
    class_quote = 1 << 8,
    class_backslash = 1 << 9,
    class_hash = 1 << 10,
    class_slash = 1 << 11,
    class_star = 1 << 12,
    class_line_feed = 1 << 13,
};

constexpr std::uint16_t byte_classes(unsigned char c) noexcept {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool op = false;
    for (const char o : "+-*/^<>=,!()[]{}%:?&|;") {
        op = op || (o != '\0' && c == static_cast<unsigned char>(o));
    }
    return static_cast<std::uint16_t>(
        (letter ? class_letter : 0) | (c >= '0' && c <= '9' ? class_digit : 0) |
        (c == '_' ? class_underscore : 0) | (c == '.' ? class_dot : 0) |
        (c == 'e' || c == 'E' ? class_exponent : 0) | (c == '+' || c == '-' ? class_sign : 0) |
        ((c >= 8 && c <= 13) || c == ' ' ? class_blank : 0) | (op ? class_op : 0) |
        (c == '\'' ? class_quote : 0) | (c == '\\' ? class_backslash : 0) |
        (c == '#' ? class_hash : 0) | (c == '/' ? class_slash : 0) | (c == '*' ? class_star : 0) |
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
        m.letter |= (k & class_letter) ? bit : 0;
        m.digit |= (k & class_digit) ? bit : 0;
        m.underscore |= (k & class_underscore) ? bit : 0;
        m.dot |= (k & class_dot) ? bit : 0;
        m.exponent |= (k & class_exponent) ? bit : 0;
        m.sign |= (k & class_sign) ? bit : 0;
        m.blank |= (k & class_blank) ? bit : 0;
        m.op |= (k & class_op) ? bit : 0;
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

// The classes of one vector of bytes c, whose next bytes are c1, added to m
// at bit shift. The V_ operations are those of one instruction set. A byte
// lies in [lo, lo + n) exactly when, moved down by lo and across by 128, it
// compares below n - 128 as a signed byte: the unsigned range test that SSE2
// and AVX2 lack. Setting bit 5 folds upper case onto lower case and moves no
// other byte into 'a' to 'z'. The operators are the printable characters
// but letters, digits, '_', '.', the quotes, '#', '$', '@', '\\', '`' and '~'.
#define EXPRLEX_EQ(v, x) V_CMPEQ(v, V_SET1(x))
#define EXPRLEX_IN(v, lo, n) \
    V_CMPGT(V_SET1(static_cast<char>((n)-128)), V_ADD(v, V_SET1(static_cast<char>(128 - (lo)))))
#define EXPRLEX_BITS(v, shift) \
    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(V_MOVEMASK(v))) << (shift))
#define EXPRLEX_CLASSIFY(V, c, c1, shift, m)                                                     \
    do {                                                                                         \
        const V lower = V_OR(c, V_SET1(0x20));                                                   \
        const V letter = EXPRLEX_IN(lower, 'a', 26);                                             \
        const V digit = EXPRLEX_IN(c, '0', 10);                                                  \
        const V underscore = EXPRLEX_EQ(c, '_');                                                 \
        const V dot = EXPRLEX_EQ(c, '.');                                                        \
        const V quote = EXPRLEX_EQ(c, '\'');                                                     \
        const V backslash = EXPRLEX_EQ(c, '\\');                                                 \
        const V hash = EXPRLEX_EQ(c, '#');                                                       \
        const V not_op = V_OR(V_OR(V_OR(letter, digit), V_OR(underscore, dot)),                  \
                              V_OR(V_OR(V_OR(quote, backslash), V_OR(hash, EXPRLEX_EQ(c, '"'))), \
                                   V_OR(V_OR(EXPRLEX_EQ(c, '$'), EXPRLEX_EQ(c, '@')),            \
                                        V_OR(EXPRLEX_EQ(c, '`'), EXPRLEX_EQ(c, '~')))));         \
        const V equal1 = EXPRLEX_EQ(c1, '=');                                                    \
        const V greater1 = EXPRLEX_EQ(c1, '>');                                                  \
        const V pair = V_OR(                                                                     \
            V_OR(V_AND(EXPRLEX_EQ(c, '<'), V_OR(V_OR(equal1, greater1), EXPRLEX_EQ(c1, '<'))),   \
                 V_AND(EXPRLEX_EQ(c, '>'), V_OR(equal1, greater1))),                             \
            V_AND(V_OR(V_OR(EXPRLEX_EQ(c, '!'), EXPRLEX_EQ(c, '=')), EXPRLEX_EQ(c, ':')),        \
                  equal1));                                                                      \
        m.letter |= EXPRLEX_BITS(letter, shift);                                                 \
        m.digit |= EXPRLEX_BITS(digit, shift);                                                   \
        m.underscore |= EXPRLEX_BITS(underscore, shift);                                         \
        m.dot |= EXPRLEX_BITS(dot, shift);                                                       \
        m.exponent |= EXPRLEX_BITS(EXPRLEX_EQ(lower, 'e'), shift);                               \
        m.sign |= EXPRLEX_BITS(V_OR(EXPRLEX_EQ(c, '+'), EXPRLEX_EQ(c, '-')), shift);             \
        m.blank |= EXPRLEX_BITS(V_OR(EXPRLEX_IN(c, 8, 6), EXPRLEX_EQ(c, ' ')), shift);           \
        m.op |= EXPRLEX_BITS(V_ANDNOT(not_op, EXPRLEX_IN(c, 0x21, 0x7e - 0x21)), shift);         \
        m.quote |= EXPRLEX_BITS(quote, shift);                                                   \
        m.backslash |= EXPRLEX_BITS(backslash, shift);                                           \
        m.hash |= EXPRLEX_BITS(hash, shift);                                                     \
        m.slash |= EXPRLEX_BITS(EXPRLEX_EQ(c, '/'), shift);                                      \
        m.star |= EXPRLEX_BITS(EXPRLEX_EQ(c, '*'), shift);                                       \
        m.line_feed |= EXPRLEX_BITS(EXPRLEX_EQ(c, '\n'), shift);                                 \
        m.pair |= EXPRLEX_BITS(pair, shift);                                                     \
    } while (false)

#define V_SET1 _mm_set1_epi8
#define V_ADD _mm_add_epi8
#define V_CMPEQ _mm_cmpeq_epi8
#define V_CMPGT _mm_cmpgt_epi8
#define V_OR _mm_or_si128
#define V_AND _mm_and_si128
#define V_ANDNOT _mm_andnot_si128
#define V_MOVEMASK _mm_movemask_epi8

inline void classify_sse2(const char* p, block_masks& m) noexcept {
    m = block_masks{};
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part + 1));
        EXPRLEX_CLASSIFY(__m128i, c, c1, 16 * part, m);
    }
}

#undef V_SET1
#undef V_ADD
#undef V_CMPEQ
#undef V_CMPGT
#undef V_OR
#undef V_AND
#undef V_ANDNOT
#undef V_MOVEMASK

#define V_SET1 _mm256_set1_epi8
#define V_ADD _mm256_add_epi8
#define V_CMPEQ _mm256_cmpeq_epi8
#define V_CMPGT _mm256_cmpgt_epi8
#define V_OR _mm256_or_si256
#define V_AND _mm256_and_si256
#define V_ANDNOT _mm256_andnot_si256
#define V_MOVEMASK _mm256_movemask_epi8

__attribute__((target("avx2"))) inline void classify_avx2(const char* p, block_masks& m) noexcept {
    m = block_masks{};
    const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i c01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i c2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i c21 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
    EXPRLEX_CLASSIFY(__m256i, c0, c01, 0, m);
    EXPRLEX_CLASSIFY(__m256i, c2, c21, 32, m);
}

#undef V_SET1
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

#endif  // EXPRLEX_X86_BLOCKS

}  // namespace detail
}  // namespace exprlex
