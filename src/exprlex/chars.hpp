// Character classes of the expression language. Every class is a plain test
// of the character code; bytes 128 to 255 belong to no class, so text in any
// encoding is judged byte by byte and non-ASCII bytes are never claimed.
#pragma once

#include <cctype>
#include <string>

namespace exprlex {
namespace chars {

// Blanks separate tokens: backspace through carriage return (8 to 13) and space.
constexpr bool is_blank(char c) noexcept {
    return (c >= '\b' && c <= '\r') || c == ' ';
}

// Characters that begin an operator token, the two-character ones included.
// '&', '|' and ';' are here too, though they become symbol and end_of_input
// tokens; '.', quotes, '#', '$', '~', '\\', '`' and '_' are not.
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

// Letters begin a symbol. '_' is not a letter: it may continue a symbol but
// never start one, so a word like _x is not a name.
constexpr bool is_alpha(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decimal digits begin and continue numbers, and continue symbols.
constexpr bool is_decimal(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Letters and digits; '_' is tested separately by the symbol scanner.
constexpr bool is_alnum(char c) noexcept {
    return is_alpha(c) || is_decimal(c);
}

// The signs an exponent may carry.
constexpr bool is_sign_char(char c) noexcept {
    return c == '+' || c == '-';
}

// Case-insensitive match of two characters, as used for the exponent letter.
// The byte is widened as unsigned so that codes 128 to 255 are valid input to
// tolower where char is signed.
inline bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// The character an escape pair stands for: an escaped n, r or t is line
// feed, carriage return or tab; any other escaped character stands for itself.
constexpr char escaped(char c) noexcept {
    return c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
}

// Writes the characters from itr1 to end with their escapes resolved from
// itr2 on, and returns where the writing ends. Each backslash that begins a
// pair is dropped, and one that ends the characters too. The writing never
// overtakes the reading, so itr2 may be itr1, to resolve them in place.
inline char* unescape_to(char* itr2, const char* itr1, const char* end) noexcept {
    while (itr1 != end) {
        char c = *itr1++;
        if (c == '\\') {
            if (itr1 == end) {
                break;
            }
            // The second backslash of a pair is a plain character.
            c = escaped(*itr1++);
        }
        *itr2++ = c;
    }
    return itr2;
}

// Resolves backslash escapes in place, as unescape_to does. The string only
// ever shrinks.
void unescape_in_place(std::string& s);

}  // namespace chars
}  // namespace exprlex
