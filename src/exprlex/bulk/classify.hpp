// Stage 1 of the bulk path: the character classes of a block of 64 bytes as
// bit masks, bit i for byte i. The reference classifier takes one byte at a
// time through a table built from the character classes and the rules of
// comments and operators; the portable path's bit-sliced classifier, and the
// SSE2 and AVX2 ones, give the same masks, which a test holds for every byte
// value in every lane. A classifier for another instruction set (NEON) would
// sit beside them, in a file of its own, as a path type like these.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "exprlex/bits.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/scan/comments.hpp"
#include "exprlex/scan/numbers.hpp"
#include "exprlex/scan/operators.hpp"

namespace exprlex {
namespace detail {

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
    // A '/' that opens a comment: one that a '/' or a '*' follows.
    std::uint64_t comment_slash;
    // A '/' that opens a block comment: one that a '*' follows.
    std::uint64_t block_slash;
    // A '*' that a '/' follows: the closer of a block comment.
    std::uint64_t closer_star;
    // The byte and the next one form a two-character operator.
    std::uint64_t pair;
};

// The classes of one byte, as bits of the table below.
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

constexpr std::uint16_t byte_classes(char c) noexcept {
    return static_cast<std::uint16_t>(
        (chars::is_alpha(c) ? class_letter : 0) | (chars::is_decimal(c) ? class_digit : 0) |
        (c == '_' ? class_underscore : 0) | (c == '.' ? class_dot : 0) |
        (is_exponent_letter(c) ? class_exponent : 0) | (chars::is_sign_char(c) ? class_sign : 0) |
        (chars::is_blank(c) ? class_blank : 0) | (c == '\'' ? class_quote : 0) |
        (c == '\\' ? class_backslash : 0) | (c == '#' ? class_hash : 0) |
        (c == '\n' ? class_line_feed : 0));
}

struct byte_class_table {
    std::uint16_t classes[256];
    constexpr byte_class_table() noexcept : classes() {
        for (unsigned c = 0; c < 256; ++c) {
            classes[c] = byte_classes(static_cast<char>(c));
        }
    }
};

inline constexpr byte_class_table byte_class_of{};

// The reference: one byte at a time through the table.
inline block_masks classify_portable(const char* p) noexcept {
    block_masks m{};
    for (unsigned i = 0; i < block_size; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const char c = p[i];
        const char c1 = p[i + 1];
        const std::uint16_t k = byte_class_of.classes[static_cast<unsigned char>(c)];
        const comment_kind opens = comment_opens(c, c1).kind;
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
        m.comment_slash |= c == '/' && opens != comment_kind::none ? bit : 0;
        m.block_slash |= opens == comment_kind::block ? bit : 0;
        m.closer_star |= comment_closes(c, c1, comment_kind::block) ? bit : 0;
        m.pair |= pair_kind(c, c1) != token_kind::none ? bit : 0;
    }
    return m;
}

// The closers of a comment that goes on past a block, looked for with no
// other class: for a line comment the line feeds of the block, for a block
// comment each '*' that a '/' follows.
inline std::uint64_t comment_closers_portable(const char* p, comment_kind kind) noexcept {
    std::uint64_t m = 0;
    for (unsigned i = 0; i < block_size; ++i) {
        m |= std::uint64_t{comment_closes(p[i], p[i + 1], kind)} << i;
    }
    return m;
}

// The portable classifier of the bulk path, bit-sliced: the block's 64
// bytes are transposed into eight masks, one for each bit of a byte, and
// each class is a formula over them, all 64 bytes at once.
namespace slices {

// Bytes p[0] to p[7], p[0] the lowest, on either byte order.
inline std::uint64_t load(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    w = 0;
    for (unsigned i = 0; i < 8; ++i) {
        w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
#endif
    return w;
}

// x as an 8 by 8 matrix of bits, bit 8r + c in row r and column c,
// transposed.
constexpr std::uint64_t transpose_bits(std::uint64_t x) noexcept {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00aa00aa00aa00aau;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000cccc0000ccccu;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000f0f0f0f0u;
    x ^= t ^ (t << 28);
    return x;
}

// Exchanges, between rows a and b of an 8 by 8 matrix of bytes (a word a
// row, byte c in column c), the columns of low in b with the others in a:
// one step of its transposition by blocks.
inline void exchange(std::uint64_t& a, std::uint64_t& b, std::uint64_t low,
                     unsigned shift) noexcept {
    const std::uint64_t a1 = (a & low) | ((b & low) << shift);
    b = ((a >> shift) & low) | (b & ~low);
    a = a1;
}

// Bit i of bit[b] is bit b of p[i].
struct planes {
    std::uint64_t bit[8];
};

inline planes planes_of(const char* p) noexcept {
    planes s;
    std::uint64_t* t = s.bit;
    // Row k, column b: bit b of bytes 8k to 8k + 7.
    for (unsigned k = 0; k < 8; ++k) {
        t[k] = transpose_bits(load(p + 8 * k));
    }
    // Transposed by bytes, row b holds bit b of every byte.
    for (unsigned k = 0; k < 4; ++k) {
        exchange(t[k], t[k + 4], 0x00000000ffffffffu, 32);
    }
    for (unsigned k : {0u, 1u, 4u, 5u}) {
        exchange(t[k], t[k + 2], 0x0000ffff0000ffffu, 16);
    }
    for (unsigned k = 0; k < 8; k += 2) {
        exchange(t[k], t[k + 1], 0x00ff00ff00ff00ffu, 8);
    }
    return s;
}

// The bytes of each value, from the planes, by their two halves.
struct bytes_of {
    std::uint64_t b[8];
    std::uint64_t n[8];
    // Bytes below 128 whose bits 4 to 6 are h.
    std::uint64_t row[8];
    // Bytes whose low four bits are l, by their low two bits and high two.
    std::uint64_t low2[4];
    std::uint64_t high2[4];

    explicit bytes_of(const planes& s) noexcept {
        for (unsigned i = 0; i < 8; ++i) {
            b[i] = s.bit[i];
            n[i] = ~s.bit[i];
        }
        for (unsigned h = 0; h < 8; ++h) {
            row[h] = n[7] & (h & 4 ? b[6] : n[6]) & (h & 2 ? b[5] : n[5]) & (h & 1 ? b[4] : n[4]);
        }
        for (unsigned l = 0; l < 4; ++l) {
            low2[l] = (l & 2 ? b[1] : n[1]) & (l & 1 ? b[0] : n[0]);
            high2[l] = (l & 2 ? b[3] : n[3]) & (l & 1 ? b[2] : n[2]);
        }
    }
    std::uint64_t low(unsigned l) const noexcept { return low2[l & 3] & high2[l >> 2]; }
    std::uint64_t of(char c) const noexcept {
        const unsigned u = static_cast<unsigned char>(c);
        return row[u >> 4] & low(u & 15);
    }
};

}  // namespace slices

// Called only with block_reach bytes readable from p.
inline block_masks classify_sliced(const char* p) noexcept {
    const slices::bytes_of x(slices::planes_of(p));
    const std::uint64_t* b = x.b;
    const std::uint64_t* n = x.n;
    // Letters: 0x41 to 0x5a and 0x61 to 0x7a, the rows 4 to 7 less the
    // low bits 0 in rows 4 and 6 and 11 to 15 in rows 5 and 7.
    const std::uint64_t low_nonzero = b[0] | b[1] | b[2] | b[3];
    const std::uint64_t low_above_10 = b[3] & (b[2] | (b[1] & b[0]));
    const std::uint64_t letter = n[7] & b[6] & ((n[4] & low_nonzero) | (b[4] & ~low_above_10));
    const std::uint64_t digit = x.row[3] & ~(b[3] & (b[2] | b[1]));
    const std::uint64_t dot = x.of('.');
    const std::uint64_t underscore = x.of('_');
    block_masks m{};
    m.word = letter | digit | dot | underscore;
    m.number_start = digit | dot;
    m.underscore = underscore;
    m.dot = dot;
    m.exponent = (x.row[4] | x.row[6]) & x.low(5);
    m.sign = x.of('+') | x.of('-');
    // Backspace to carriage return: 8 to 13, and the space.
    m.blank = (x.row[0] & b[3] & ~(b[2] & b[1])) | x.of(' ');
    m.quote = x.of('\'');
    m.backslash = x.of('\\');
    m.hash = x.of('#');
    m.line_feed = x.of('\n');
    // Pairs of bytes, with the byte after the block for its last one.
    const char after = p[block_size];
    const auto next = [](std::uint64_t mask, bool last) {
        return (mask >> 1) | (std::uint64_t{last} << 63);
    };
    const std::uint64_t slash = x.of('/');
    const std::uint64_t star = x.of('*');
    const std::uint64_t less = x.of('<');
    const std::uint64_t greater = x.of('>');
    const std::uint64_t next_slash = next(slash, after == '/');
    const std::uint64_t next_star = next(star, after == '*');
    m.comment_slash = slash & (next_slash | next_star);
    m.block_slash = slash & next_star;
    m.closer_star = star & next_slash;
    // "<=", ">=", "!=", "==", ":=", "<>", ">>" and "<<".
    const std::uint64_t equals = x.of('=');
    m.pair = ((less | greater | equals | x.of('!') | x.of(':')) & next(equals, after == '=')) |
             ((less | greater) & next(greater, after == '>')) | (less & next(less, after == '<'));
    return m;
}

// The closers of a comment alone need no planes: eight bytes at a time in a
// word, bit 7 of each byte that is the closer's character, gathered into
// bit i of the lowest byte for byte i (the product places bit 8i + 7 at bit
// 56 + i, and no two of its terms meet).
namespace slices {

constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fu;
constexpr std::uint64_t ones = 0x0101010101010101u;

// Bit 7 of each byte of w that is c, which is below 128.
inline std::uint64_t bytes_equal(std::uint64_t w, char c) noexcept {
    const std::uint64_t x = w & low7;
    return ~((x ^ (ones * static_cast<unsigned char>(c))) + low7) & ~w & ~low7;
}
constexpr std::uint64_t gather(std::uint64_t m) noexcept {
    return (m >> 7) * 0x0102040810204080u >> 56;
}

}  // namespace slices

// Called only with block_reach bytes readable from p.
inline std::uint64_t comment_closers_sliced(const char* p, comment_kind kind) noexcept {
    using slices::bytes_equal;
    using slices::gather;
    using slices::load;
    std::uint64_t m = 0;
    if (kind == comment_kind::line) {
        for (unsigned k = 0; k < 8; ++k) {
            m |= gather(bytes_equal(load(p + 8 * k), '\n')) << (8 * k);
        }
    } else {
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint64_t star = bytes_equal(load(p + 8 * k), '*');
            m |= gather(star & bytes_equal(load(p + 8 * k + 1), '/')) << (8 * k);
        }
    }
    return m;
}

// Copies the n bytes from from, at most a block, to to, with no call:
// two copies of one width that overlap in the middle.
EXPRLEX_BULK_INLINE void copy_short(char* to, const char* from, std::size_t n) noexcept {
    if (n >= 32) {
        std::memcpy(to, from, 32);
        std::memcpy(to + n - 32, from + n - 32, 32);
    } else if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// A path of the bulk scan: how it classifies a block and finds the closers
// of a comment, and whether its walk may take bits with tzcnt.
struct portable_path {
    static constexpr bool has_tzcnt = false;
    static block_masks classify(const char* p) noexcept { return classify_sliced(p); }
    // A text's last bytes, copied for the blocks of classify_stored.
    static void store_tail(char* copy, const char* p, std::size_t n) noexcept {
        copy_short(copy, p, n);
    }
    // The planes cost the same however many bytes are blanks.
    static block_masks classify_stored_half(const char* copy) noexcept {
        return classify_sliced(copy);
    }
    // A short text's bytes stored and classified, as read_short takes them.
    static block_masks store_short(char* copy, const char* p, std::size_t n) noexcept {
        store_tail(copy, p, n);
        return classify_stored_half(copy);
    }
    static block_masks classify_stored(const char* copy) noexcept { return classify_sliced(copy); }
    static std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
        return comment_closers_sliced(p, kind);
    }
};

}  // namespace detail
}  // namespace exprlex
