// Character classes of the expression language. Every class is a plain test
// of the character code; bytes 128 to 255 belong to no class, so text in any
// encoding is judged byte by byte and non-ASCII bytes are never claimed.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace exprlex {
namespace chars {

/// Blanks separate tokens: backspace through carriage return (8 to 13) and space.
constexpr bool is_blank(char c) noexcept {
    return (c >= '\b' && c <= '\r') || c == ' ';
}

/// Characters that begin an operator token, the two-character ones included.
/// '&', '|' and ';' are here too, though they become symbol and end_of_input
/// tokens; '.', quotes, '#', '$', '~', '\\', '`' and '_' are not.
constexpr bool is_operator_start(char c) noexcept {
    // clang-format off
    switch (c) {
        case '+': case '-': case '*': case '/': case '^': case '<': case '>': case '=':
        case ',': case '!': case '(': case ')': case '[': case ']': case '{': case '}':
        case '%': case ':': case '?': case '&': case '|': case ';':
            return true;
        default:
            return false;
    }
    // clang-format on
}

/// Letters begin a symbol. '_' is not a letter: it may continue a symbol but
/// never start one, so a word like _x is not a name.
constexpr bool is_alpha(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Decimal digits begin and continue numbers, and continue symbols.
constexpr bool is_decimal(char c) noexcept {
    return c >= '0' && c <= '9';
}

/// Letters and digits; '_' is tested separately by the symbol scanner.
constexpr bool is_alnum(char c) noexcept {
    return is_alpha(c) || is_decimal(c);
}

/// The signs an exponent may carry.
constexpr bool is_sign_char(char c) noexcept {
    return c == '+' || c == '-';
}

/// Case-insensitive match of two characters, as used for the exponent letter.
/// The byte is widened as unsigned so that codes 128 to 255 are valid input to
/// tolower where char is signed.
inline bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

/// The character an escape pair stands for: an escaped n, r or t is line
/// feed, carriage return or tab; any other escaped character stands for itself.
constexpr char escaped(char c) noexcept {
    return c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
}

namespace detail {

// Each character as it stands, and as the second of an escape pair.
struct escape_table {
    char value[2][256];
    constexpr escape_table() noexcept : value() {
        for (unsigned c = 0; c < 256; ++c) {
            value[0][c] = static_cast<char>(c);
            value[1][c] = escaped(static_cast<char>(c));
        }
    }
};

inline constexpr escape_table escapes{};

}  // namespace detail

/// Writes the characters from itr1 to end with their escapes resolved from
/// itr2 on, and returns where the writing ends. Each backslash that begins a
/// pair is dropped, and one that ends the characters too. The writing never
/// overtakes the reading, so itr2 may be itr1, to resolve them in place. From
/// itr2 there must be room for as many characters as from itr1 to end: the
/// writing may use all of it, even where the result is shorter.
inline char* unescape_to(char* itr2, const char* itr1, const char* end) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    const auto n = static_cast<std::size_t>(end - itr1);
    std::size_t i = 0;
    std::size_t at = 0;
    unsigned in_pair = 0;
    // One step per character, with no branch on what it is: each is written
    // where the next character goes, and a backslash that begins a pair is
    // written over, since that place does not move on.
    const auto step = [&](std::size_t k) {
        const auto c = static_cast<unsigned char>(itr1[k]);
        const unsigned begins = (in_pair ^ 1u) & static_cast<unsigned>(c == '\\');
        itr2[at] = detail::escapes.value[in_pair][c];
        at += begins ^ 1u;
        in_pair = begins;
    };
    for (; n - i >= 8; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, itr1 + i, 8);
        // A byte of x is zero where w has a backslash. Subtracting ones sets
        // the top bit of the first zero byte of x, by its borrow, and no top
        // bit of a byte before it that ~x keeps.
        const std::uint64_t x = w ^ (ones * '\\');
        if (in_pair == 0 && ((x - ones) & ~x & (ones << 7)) == 0) {
            // Eight characters with no backslash stand as they are. The
            // writing stays behind the reading, so the eight fit, and in
            // place they only write over characters already read.
            std::memcpy(itr2 + at, &w, 8);
            at += 8;
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k) {
            step(k);
        }
    }
    for (; i < n; ++i) {
        step(i);
    }
    return itr2 + at;
}

/// Resolves backslash escapes in place, as unescape_to does. The string only
/// ever shrinks.
void unescape_in_place(std::string& s);

/// True while the rules give no byte from 128 up a class of its own: each is
/// alike, ends no string or comment, and the escape rule keeps it as it
/// stands. A front end that stands for every character from U+0080 up by one
/// such byte, reading a text a byte a character, gets the tokens of its UTF-8
/// form but for errors on those characters, which the UTF-8 form has one a
/// byte; such a front end holds its build to this.
constexpr bool high_bytes_alike() noexcept {
    for (unsigned c = 128; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (is_blank(ch) || is_operator_start(ch) || is_alnum(ch) || is_sign_char(ch) ||
            escaped(ch) != ch) {
            return false;
        }
    }
    return true;
}

}  // namespace chars
}  // namespace exprlex
