// Stage 1 of the bulk path: the character classes of a block of 64 bytes as
// bit masks, bit i for byte i. This is the reference classifier, one byte at
// a time through a table built from the character classes and the rules of
// comments and operators; the SSE2 and AVX2 classifiers give the same masks,
// which a test holds for every byte value in every lane.
#pragma once

#include <cstdint>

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

// A path of the bulk scan: how it classifies a block and finds the closers
// of a comment, and whether its walk may take bits with tzcnt.
struct portable_path {
    static constexpr bool has_tzcnt = false;
    static block_masks classify(const char* p) noexcept { return classify_portable(p); }
    static std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
        return comment_closers_portable(p, kind);
    }
};

}  // namespace detail
}  // namespace exprlex
