// exprlex 1.1.0: a lexical analyser for arithmetic and logical expression text,
// the whole library in one header. Include it; there is nothing to build or link.
// Made by release/single_header.py from include/ and src/; do not edit it by hand.
//
// MIT License
//
// Copyright (c) 2026 exprlex developers
//
// Permission is hereby granted, free of charge, to any person obtaining a copy
// of this software and associated documentation files (the "Software"), to deal
// in the Software without restriction, including without limitation the rights
// to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
// copies of the Software, and to permit persons to whom the Software is
// furnished to do so, subject to the following conditions:
//
// The above copyright notice and this permission notice shall be included in all
// copies or substantial portions of the Software.
//
// THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
// IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
// FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
// AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
// LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
// OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
// SOFTWARE.

#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// ---- exprlex/chars.hpp

// Character classes of the expression language. Every class is a plain test
// of the character code; bytes 128 to 255 belong to no class, so text in any
// encoding is judged byte by byte and non-ASCII bytes are never claimed.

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

// ---- exprlex/token.hpp

// The token record: what the lexer produces for each piece of the text.

namespace exprlex {

/// Every kind a token can have, one row each: the one table that the enum,
/// kind_name(), kind_family(), error_message(), is_kind() and kind_code_limit
/// come from. NAMED(enumerator, code, family, message) is a kind with a name
/// of its own, LONE(name, family) a lone operator character stored under its
/// own code, which is its name's one character. A lone operator character
/// has its own code (for example '+' is 43), so the named codes stay below 33,
/// the smallest operator character, and '<', '=', '>' share their codes with
/// less, equal and greater. A scanner hands out comment and blank only when
/// its scan_options ask for them.
#define EXPRLEX_KINDS(NAMED, LONE)                                 \
    NAMED(none, 0, "", "")                                         \
    NAMED(error, 1, "error", "unrecognised character")             \
    NAMED(symbol_error, 2, "error", "malformed symbol")            \
    NAMED(number_error, 3, "error", "malformed number")            \
    NAMED(string_error, 4, "error", "unterminated string literal") \
    NAMED(end_of_input, 6, "operator", "")                         \
    NAMED(number, 7, "number", "")                                 \
    NAMED(symbol, 8, "symbol", "")                                 \
    NAMED(string, 9, "string", "")                                 \
    NAMED(assign, 10, "operator", "")                              \
    NAMED(shift_right, 11, "operator", "")                         \
    NAMED(shift_left, 12, "operator", "")                          \
    NAMED(less_equal, 13, "operator", "")                          \
    NAMED(not_equal, 14, "operator", "")                           \
    NAMED(greater_equal, 15, "operator", "")                       \
    NAMED(comment, 16, "comment", "")                              \
    NAMED(blank, 17, "blank", "")                                  \
    NAMED(less, 60, "operator", "")                                \
    NAMED(equal, 61, "operator", "")                               \
    NAMED(greater, 62, "operator", "")                             \
    LONE("!", "operator")                                          \
    LONE("%", "operator")                                          \
    LONE("(", "operator")                                          \
    LONE(")", "operator")                                          \
    LONE("*", "operator")                                          \
    LONE("+", "operator")                                          \
    LONE(",", "operator")                                          \
    LONE("-", "operator")                                          \
    LONE("/", "operator")                                          \
    LONE(":", "operator")                                          \
    LONE("?", "operator")                                          \
    LONE("[", "operator")                                          \
    LONE("]", "operator")                                          \
    LONE("^", "operator")                                          \
    LONE("{", "operator")                                          \
    LONE("}", "operator")

/// Kind codes: the named rows of EXPRLEX_KINDS. A lone operator character has
/// no enumerator; its kind is its own code (see operator_kind()).
enum class token_kind : std::int32_t {
#define EXPRLEX_KIND_ENUMERATOR(enumerator, code, family, message) enumerator = code,
#define EXPRLEX_KIND_LONE_SKIPPED(name, family)
    EXPRLEX_KINDS(EXPRLEX_KIND_ENUMERATOR, EXPRLEX_KIND_LONE_SKIPPED)
#undef EXPRLEX_KIND_ENUMERATOR
#undef EXPRLEX_KIND_LONE_SKIPPED
};

/// What the table says of one kind.
struct kind_info {
    token_kind kind;      ///< its code
    const char* name;     ///< as kind_name() gives it
    const char* family;   ///< as kind_family() gives it
    const char* message;  ///< as error_message() gives it
};

/// Every kind, in the order of EXPRLEX_KINDS.
inline constexpr kind_info kind_table[] = {
#define EXPRLEX_KIND_NAMED_ROW(enumerator, code, family, message) \
    {token_kind::enumerator, #enumerator, family, message},
#define EXPRLEX_KIND_LONE_ROW(name, family) \
    {static_cast<token_kind>(static_cast<unsigned char>(name[0])), name, family, ""},
    EXPRLEX_KINDS(EXPRLEX_KIND_NAMED_ROW, EXPRLEX_KIND_LONE_ROW)
#undef EXPRLEX_KIND_NAMED_ROW
#undef EXPRLEX_KIND_LONE_ROW
};

namespace detail {

constexpr std::int32_t largest_kind_code() noexcept {
    std::int32_t largest = 0;
    for (const kind_info& k : kind_table) {
        largest = static_cast<std::int32_t>(k.kind) > largest ? static_cast<std::int32_t>(k.kind)
                                                              : largest;
    }
    return largest;
}

}  // namespace detail

/// One more than the largest kind code: every kind's code is at least 0 and
/// below it.
inline constexpr std::int32_t kind_code_limit = detail::largest_kind_code() + 1;

namespace detail {

/// The row of kind_table for each code below kind_code_limit, or -1.
struct kind_rows {
    signed char row[kind_code_limit];
};

constexpr kind_rows make_kind_rows() noexcept {
    kind_rows rows{};
    for (std::int32_t code = 0; code < kind_code_limit; ++code) {
        rows.row[code] = -1;
    }
    signed char at = 0;
    for (const kind_info& k : kind_table) {
        rows.row[static_cast<std::int32_t>(k.kind)] = at++;
    }
    return rows;
}

inline constexpr kind_rows kind_rows_by_code = make_kind_rows();

}  // namespace detail

/// True for a code that a kind of the table has.
constexpr bool is_kind(token_kind k) noexcept {
    const auto code = static_cast<std::int32_t>(k);
    return code >= 0 && code < kind_code_limit && detail::kind_rows_by_code.row[code] >= 0;
}

/// The table's row of a kind, or null for a code that no kind has.
constexpr const kind_info* find_kind(token_kind k) noexcept {
    return is_kind(k) ? &kind_table[detail::kind_rows_by_code.row[static_cast<std::int32_t>(k)]]
                      : nullptr;
}

/// What a scanner hands out besides the tokens of the language, as flags that
/// combine with |: each comment as a token of kind comment, each run of blanks
/// as one of kind blank. With both, the tokens of a text cover each of its
/// bytes exactly once. Any unsigned value converts, and bits beyond these
/// mean nothing.
enum class scan_options : unsigned {
    none = 0,                 ///< the tokens of the language alone
    comments = 1,             ///< comments too
    blanks = 2,               ///< runs of blanks too
    comments_and_blanks = 3,  ///< both: every byte of the text in a token
};

/// Both sets of flags.
constexpr scan_options operator|(scan_options a, scan_options b) noexcept {
    return static_cast<scan_options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// The flags in both sets.
constexpr scan_options operator&(scan_options a, scan_options b) noexcept {
    return static_cast<scan_options>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}

/// True for the failure kinds error, symbol_error, number_error and string_error.
constexpr bool is_failure(token_kind k) noexcept {
    return k >= token_kind::error && k <= token_kind::string_error;
}

/// The kind a lone operator character gets: its own code for most ('+' is 43),
/// less, equal and greater for '<', '=' and '>', end_of_input for ';', symbol
/// for '&' and '|', and none for a character that is no operator.
constexpr token_kind operator_kind(char c) noexcept {
    if (!chars::is_operator_start(c)) {
        return token_kind::none;
    }
    if (c == ';') {
        return token_kind::end_of_input;
    }
    if (c == '&' || c == '|') {
        return token_kind::symbol;
    }
    return static_cast<token_kind>(static_cast<unsigned char>(c));
}

struct token_view;

/// One token: its kind, a copy of its characters and where it starts.
struct token {
    /// What the token is; none until a setter stores a kind.
    token_kind kind = token_kind::none;
    /// A copy of the characters: for a string, the body with its escapes
    /// resolved; for an error at the last character of the text, that
    /// character and a NUL.
    std::string text;
    /// Characters from the start of the scanned text; all bits set until set.
    std::size_t offset = std::numeric_limits<std::size_t>::max();

    /// @name Range setters
    /// Each stores its kind and the characters first to last as the text; when
    /// base is not null, it is the start of the text and the offset becomes
    /// first - base, else the offset stays as it was. Each returns the token.
    ///@{
    token& assign_operator(token_kind k, const char* first, const char* last, const char* base);
    token& assign_symbol(const char* first, const char* last, const char* base);
    token& assign_number(const char* first, const char* last, const char* base);
    token& assign_string(const char* first, const char* last, const char* base);
    /// Stores k when it is a failure kind, otherwise error.
    token& assign_error(token_kind k, const char* first, const char* last, const char* base);
    ///@}

    /// A string whose text was rewritten, so it no longer stands in the text.
    token& assign_string(const std::string& value, std::size_t at);

    /// The token the tokenizer makes of a scanned view: a string's escapes
    /// resolved, and an error at the last character completed with a NUL.
    token& assign_view(const token_view& v);

    /// True for the failure kinds error, symbol_error, number_error and string_error.
    bool is_failure() const { return exprlex::is_failure(kind); }

  private:
    token& assign_range(token_kind k, const char* first, const char* last, const char* base) {
        kind = k;
        text.assign(first, last);
        if (base != nullptr) {
            offset = static_cast<std::size_t>(first - base);
        }
        return *this;
    }
};

inline token& token::assign_operator(token_kind k, const char* first, const char* last,
                                     const char* base) {
    return assign_range(k, first, last, base);
}

inline token& token::assign_symbol(const char* first, const char* last, const char* base) {
    return assign_range(token_kind::symbol, first, last, base);
}

inline token& token::assign_number(const char* first, const char* last, const char* base) {
    return assign_range(token_kind::number, first, last, base);
}

inline token& token::assign_string(const char* first, const char* last, const char* base) {
    return assign_range(token_kind::string, first, last, base);
}

inline token& token::assign_error(token_kind k, const char* first, const char* last,
                                  const char* base) {
    return assign_range(exprlex::is_failure(k) ? k : token_kind::error, first, last, base);
}

inline token& token::assign_string(const std::string& value, std::size_t at) {
    kind = token_kind::string;
    text = value;
    offset = at;
    return *this;
}

/// A token as the scanner hands it out: a view of its characters in the text,
/// which must outlive it.
struct token_view {
    /// What the token is.
    token_kind kind = token_kind::none;
    /// The characters as they stand in the text. For a string, the raw body
    /// between the quotes; for an error, the character and the one after it,
    /// or the character alone at the end of the text.
    std::string_view text;
    /// Characters from the start of the text; for a string, of its body.
    std::size_t offset = 0;
    /// A string whose body holds a backslash, so that its value is not its text.
    bool escaped = false;

    /// True for the failure kinds error, symbol_error, number_error and string_error.
    bool is_failure() const noexcept { return exprlex::is_failure(kind); }

    /// Whether token::assign_view keeps the characters as they stand, so that
    /// the owned token's text is the view's: all but an escaped string, whose
    /// escapes it resolves, and an error, which it may complete with a NUL.
    bool owned_as_viewed() const noexcept { return !escaped && kind != token_kind::error; }

    /// The bytes the token was scanned from, quotes included and only an
    /// error's own character, are source_begin() to source_end(); the begin is
    /// where a diagnostic points: for a string and an unterminated literal
    /// its opening quote, one before the offset.
    std::size_t source_begin() const noexcept {
        // A lone final quote is an unterminated literal's own text, not a body.
        const bool body =
            kind == token_kind::string || (kind == token_kind::string_error && text != "'");
        return body ? offset - 1 : offset;
    }
    /// Just past the bytes the token was scanned from: a string's closing
    /// quote included, one past an error's offset; position() just after the view.
    std::size_t source_end() const noexcept {
        if (kind == token_kind::error) {
            return offset + 1;
        }
        return offset + text.size() + (kind == token_kind::string ? 1 : 0);
    }
};

inline token& token::assign_view(const token_view& v) {
    kind = v.kind;
    offset = v.offset;
    if (v.escaped) {
        // Resolved in one pass from the view into the token's own storage.
        text.resize(v.text.size());
        const char* first = v.text.data();
        char* const out = &text[0];
        text.resize(
            static_cast<std::size_t>(chars::unescape_to(out, first, first + v.text.size()) - out));
        return *this;
    }
    const char* const from = v.text.data();
    if (reinterpret_cast<std::uintptr_t>(from) - reinterpret_cast<std::uintptr_t>(text.data()) >
        text.size()) {
        // Emptied and appended to, which a string does with less work than
        // an assignment, but only for characters that are not its own.
        text.clear();
        text.append(from, v.text.size());
    } else {
        text.assign(from, v.text.size());
    }
    if (v.kind == token_kind::error && v.text.size() == 1) {
        // The character after the last one of a std::string is its NUL.
        text += '\0';
    }
    return *this;
}

}  // namespace exprlex

// ---- exprlex/kind_name.hpp

// Printable names of token kinds and messages of failures, for diagnostics and
// dumps, as the kinds' table (kind_table in token.hpp) gives them.

namespace exprlex {

/// The name of a kind: the enumerator's name for a named kind ("symbol",
/// "less_equal", ...), the character itself for a lone operator character
/// stored under its own code ("+", "("), and "<unknown>" for any other code.
/// The text has static storage and never changes.
const char* kind_name(token_kind kind);

/// The message that reports a failure kind: "unrecognised character",
/// "malformed symbol", "malformed number" or "unterminated string literal";
/// an empty text for a kind that is no failure. Static storage, as above.
const char* error_message(token_kind kind);

/// The family of a kind, which highlighters and editors colour by: "error"
/// for the failure kinds, "number", "symbol" ('&' and '|' too), "string",
/// "comment", "blank", and "operator" for every other kind a token can have,
/// ';' among them; an empty
/// text for none and for a code no token has. Static storage, as above.
const char* kind_family(token_kind kind);

}  // namespace exprlex

// ---- exprlex/text_units.hpp

// Counting a text in bytes, code points or UTF-16 units, by one rule for
// bytes that are not UTF-8.

namespace exprlex {

namespace detail {

/// The eight bytes at p as one word, the first in the lowest byte.
inline std::uint64_t load_low_first(const unsigned char* p) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
#else
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
        word = (word << 8) | p[i];
    }
    return word;
#endif
}

/// The bytes of a mask of high bits that are marked.
inline std::size_t count_high_bits(std::uint64_t marks) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_popcountll(marks));
#else
    return static_cast<std::size_t>(((marks >> 7) * 0x0101010101010101u) >> 56);
#endif
}

}  // namespace detail

/// What a column or a mapped offset counts.
enum class text_unit : unsigned char {
    bytes,        ///< bytes of the text, as offsets are
    code_points,  ///< characters, as Python's str counts them
    utf16,        ///< UTF-16 code units, as JavaScript's strings count them
};

/// The length of the well-formed UTF-8 sequence that text begins with, 1 to
/// 4, or 0 when text is empty or its first byte begins none: overlong forms,
/// surrogates, code points past U+10FFFF and cut-off sequences are not
/// well-formed.
std::size_t utf8_sequence_length(std::string_view text) noexcept;

/// The units of text. The one rule every front end follows: each well-formed
/// UTF-8 sequence is one code point and one UTF-16 unit (two above U+FFFF);
/// each other byte is one of each, as the U+FFFD that replaces it.
std::size_t count_units(std::string_view text, text_unit unit) noexcept;

/// Maps byte offsets of one text to units by the rule of count_units, in one
/// forward pass. The text must outlive the map.
class unit_map {
  public:
    /// A map of text into unit, starting at its first byte.
    unit_map(std::string_view text, text_unit unit) noexcept
        : text_(text), unit_(unit), ascii_end_(unit == text_unit::bytes ? text.size() : 0) {}

    /// The units before byte offset. An offset past the end is taken as the
    /// end; an offset inside a well-formed sequence counts its character
    /// whole. Offsets taken in non-decreasing order cost the bytes between
    /// them; a smaller one starts again from the first byte.
    std::size_t operator()(std::size_t offset) noexcept {
        // An offset among the ASCII bytes known to follow the last walk, as
        // most tokens are, is counted here without touching the map: no call
        // then waits on the one before.
        if (offset >= position_ && offset <= ascii_end_) {
            return units_ + (offset - position_);
        }
        return walk(offset);
    }

  private:
    // The units before offset, from where the map stands or from the start.
    std::size_t walk(std::size_t offset) noexcept;
    // Counts the characters from position_ that begin before offset, but
    // for the last few bytes of the text.
    void walk_words(std::size_t offset) noexcept;
    // Finds how far the ASCII bytes from position_ go, looking a few hundred
    // bytes ahead at most.
    void look_ahead() noexcept;

    std::string_view text_;
    text_unit unit_;
    /// Bytes walked so far; always at the end of a character.
    std::size_t position_ = 0;
    /// The units of those bytes.
    std::size_t units_ = 0;
    /// Where the last character counted began.
    std::size_t last_start_ = 0;
    /// Where the ASCII bytes from position_ are known to end: each byte
    /// before it is one unit (all bytes are, for text_unit::bytes).
    std::size_t ascii_end_;
};

namespace detail {

/// Maps byte offsets of text known to be well-formed UTF-8 to units, eight
/// bytes a step whatever they hold, where unit_map goes a character a step
/// outside ASCII. On well-formed UTF-8 each result is unit_map's; on other
/// bytes the results are unspecified, but no byte outside the text is read.
/// The text must outlive the count.
class well_formed_units {
  public:
    /// A count of text in unit, starting at its first byte.
    well_formed_units(std::string_view text, text_unit unit) noexcept : text_(text), unit_(unit) {}

    /// The units before byte offset, an offset past the end taken as the
    /// end. Offsets taken in non-decreasing order cost the bytes between
    /// them; a smaller one starts again from the first byte.
    std::size_t operator()(std::size_t offset) noexcept {
        const std::size_t size = text_.size();
        if (offset > size) {
            offset = size;
        }
        if (unit_ == text_unit::bytes) {
            return offset;
        }
        if (offset < position_) {
            position_ = 0;
            units_ = 0;
        }
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
        // Leads of four bytes count twice in UTF-16 units only.
        const std::uint64_t fours = unit_ == text_unit::utf16 ? ~std::uint64_t{0} : 0;
        std::size_t at = position_;
        std::size_t units = units_;
        while (offset - at >= 8) {
            units += word_units(load_low_first(bytes + at), ~std::uint64_t{0}, fours);
            at += 8;
        }
        const std::size_t rest = offset - at;
        if (rest > 0 && size - at >= 8) {
            // The bytes before offset of a word that goes past it.
            const std::uint64_t keep = (std::uint64_t{1} << (8 * rest)) - 1;
            units += word_units(load_low_first(bytes + at), keep, fours);
            at = offset;
        }
        for (; at < offset; ++at) {
            units += word_units(bytes[at], 0xff, fours);
        }
        position_ = at;
        units_ = units;
        return units;
    }

    /// Takes units as the units before byte offset (taken as the end when
    /// past it), from where the next count goes on: a caller that knows a
    /// stretch of ASCII ahead counts it itself.
    void skip_to(std::size_t offset, std::size_t units) noexcept {
        position_ = offset < text_.size() ? offset : text_.size();
        units_ = units;
    }

    /// The units that the count before byte offset gives the character it
    /// falls inside (its bytes before offset, for text_unit::bytes): none
    /// when offset begins a character or is the end, so that the count less
    /// these is where that character begins.
    std::size_t straddled(std::size_t offset) const noexcept {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
        const auto inside = [bytes](std::size_t at) { return (bytes[at] & 0xc0u) == 0x80u; };
        if (offset >= text_.size() || !inside(offset)) {
            return 0;
        }
        // The lead is at most three bytes back.
        std::size_t lead = offset;
        while (lead > 0 && offset - lead < 3 && inside(lead)) {
            --lead;
        }
        if (unit_ == text_unit::bytes) {
            return offset - lead;
        }
        return unit_ == text_unit::utf16 && bytes[lead] >= 0xf0u ? 2 : 1;
    }

  private:
    // The units of the bytes of w that keep marks, by their high bits: one
    // for each but continuation bytes, and one more for each lead of four
    // bytes (F0 and up) that fours marks too.
    static std::size_t word_units(std::uint64_t w, std::uint64_t keep,
                                  std::uint64_t fours) noexcept {
        constexpr std::uint64_t tops = 0x8080808080808080u;
        // Bit 7 of each byte of w << k is bit 7 - k of the same byte.
        const std::uint64_t starts = ~(w & ~(w << 1)) & tops & keep;
        const std::uint64_t leads_of_four =
            w & (w << 1) & (w << 2) & (w << 3) & tops & keep & fours;
        return count_high_bits(starts) + count_high_bits(leads_of_four);
    }

    std::string_view text_;
    text_unit unit_;
    /// Bytes counted so far, and their units.
    std::size_t position_ = 0;
    std::size_t units_ = 0;
};

}  // namespace detail

}  // namespace exprlex

// ---- exprlex/position.hpp

// Line and column of an offset, for diagnostics.

namespace exprlex {

/// A 1-based line and column. A line feed ends a line; the column counts
/// bytes, or the unit asked for.
struct position {
    std::size_t line = 1;    ///< 1 for the first line
    std::size_t column = 1;  ///< 1 for the first byte of a line
};

/// Where offset falls in text. An offset past the end is taken as the end, so
/// the end token's offset gives the position just after the last character.
/// Linear in the offset; allocates nothing. To place many tokens of one text,
/// use a line_index, or walk the offsets in order.
position locate(std::string_view text, std::size_t offset);

/// As locate(text, offset), with the column counted in unit by the rule of
/// count_units; an offset inside a character's bytes is taken as just after it.
position locate(std::string_view text, std::size_t offset, text_unit unit);

/// The starts of a text's lines, found in one pass, for placing any number of
/// offsets in O(log lines) each. The text must outlive the index.
class line_index {
  public:
    /// Finds the starts of the lines of text, in one pass.
    explicit line_index(std::string_view text);

    /// The same answer as locate(text, offset).
    position locate(std::size_t offset) const;

    /// The same answer as locate(text, offset, unit); linear in the length of
    /// the offset's line for any unit but bytes.
    position locate(std::size_t offset, text_unit unit) const;

    /// The number of lines: one more than the number of line feeds.
    std::size_t line_count() const { return starts_.size(); }

    /// Line number (1-based) without its line feed; empty for a number outside
    /// 1 to line_count().
    std::string_view line(std::size_t number) const;

  private:
    std::string_view text_;
    /// The offset of the first character of each line.
    std::vector<std::size_t> starts_;
};

}  // namespace exprlex

// ---- exprlex/detail/batch.hpp

// The scanner's batch: tokens scanned ahead, each waiting as two words until
// it is handed out. Shared by the scanner and the paths that fill its batch.

namespace exprlex {
namespace detail {

// A count that fits std::size_t, whatever its width: a template, so that
// where the two types are one no build sees a cast to the same type.
template <class Count>
constexpr std::size_t to_size(Count n) noexcept {
    return static_cast<std::size_t>(n);
}

// A scanned token: its first character, and in one word its length, whether
// it is escaped and its kind, so that writing and reading an entry is two
// stores and two loads. No text in memory comes near 2^56 bytes, and every
// kind fits in the seven bits above the escape flag.
struct batch_entry {
    static constexpr unsigned escaped_bit = 56;
    static constexpr unsigned kind_shift = 57;
    static constexpr std::uint64_t length_mask = (std::uint64_t{1} << escaped_bit) - 1;

    const char* first;
    std::uint64_t info;

    // The info word of a token of the given kind and length, not escaped.
    static constexpr std::uint64_t info_of(token_kind kind, std::uint64_t length) noexcept {
        return (static_cast<std::uint64_t>(kind) << kind_shift) + length;
    }

    static constexpr batch_entry of(const char* at, std::size_t length, token_kind kind,
                                    bool escaped = false) noexcept {
        return {at, info_of(kind, length) | std::uint64_t{escaped} << escaped_bit};
    }

    std::size_t length() const noexcept { return to_size(info & length_mask); }
    token_kind kind() const noexcept { return static_cast<token_kind>(info >> kind_shift); }
    bool escaped() const noexcept { return ((info >> escaped_bit) & 1) != 0; }
};

// Where a scan stands: the next character to read, and the end of the text,
// which is never read. The scanning loops walk a cursor of their own and
// store it back once, since a store through a member could alias the
// characters they read.
struct cursor {
    const char* p;
    const char* end;

    bool at_end(const char* q) const noexcept { return q == end; }
    bool at_end() const noexcept { return p == end; }
};

// What a fill of the batch leaves: where the next entry goes, and where the
// next scan begins.
struct filled {
    batch_entry* out;
    const char* p;
};

// A path that fills the batch many tokens at a time: from p, with end the
// end of the text, into the batch from out while out is not past room. The
// text's place comes and goes in registers, not through memory, since a
// short text's scan waits on it.
using bulk_reader = filled (*)(const char* p, const char* end, batch_entry* out,
                               const batch_entry* room) noexcept;

// The same over a cursor, which it leaves after what it scanned, returning
// where the next entry goes: the paths' loops over blocks.
using cursor_reader = batch_entry* (*)(cursor& c, batch_entry* out,
                                       const batch_entry* room) noexcept;

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scanner.hpp

// The streaming scanner: the tokens of a text handed out one at a time as
// views into the text. It copies nothing, allocates nothing and throws nothing.

namespace exprlex {

namespace detail {

/// The ways a scanner can find its tokens, all with the same result: plain
/// takes one character at a time; the others find tokens 64 bytes at a time
/// in class masks made by portable code, SSE2 or AVX2.
enum class scan_path : unsigned char { plain, blocks, sse2, avx2 };

/// Whether this machine can take a path.
bool path_supported(scan_path path) noexcept;

/// The path new scanners take: the fastest this machine supports, unless
/// set_scan_path chose another. set_scan_path returns false, and changes
/// nothing, for a path the machine cannot take.
scan_path default_scan_path() noexcept;
bool set_scan_path(scan_path path) noexcept;

}  // namespace detail

/// The tokens of a text handed out one at a time as views into the text, going
/// on after errors. A scanner copies nothing, allocates nothing and throws
/// nothing; it is used by one thread at a time, and any number of scanners
/// may share one text.
class scanner {
  public:
    class iterator;

    /// A scanner over an empty text.
    scanner() noexcept = default;

    /// The text must outlive the scanner and every view it hands out. It need
    /// not end in a NUL: no character outside it is ever read. The first
    /// tokens are scanned ahead as the scanner is made.
    explicit scanner(std::string_view text) noexcept;

    /// A scanner that takes the given path, or the plain one when the machine
    /// cannot take it; for checking the paths against each other.
    scanner(std::string_view text, detail::scan_path path) noexcept;

    /// A scanner that hands out, besides the tokens of the language, what
    /// options asks for: each comment, delimiters included, as a token of kind
    /// comment (a line comment up to its line feed, which is a blank; an
    /// unclosed block comment to the end of the text), and each run of blanks
    /// outside strings and comments as a token of kind blank, in text order
    /// among the others. The other tokens are the same as without options.
    scanner(std::string_view text, scan_options options) noexcept;

    /// A scanner with options that takes the given path, as above.
    scanner(std::string_view text, detail::scan_path path, scan_options options) noexcept;

    /// A copy scans on from where the original stands, independently.
    scanner(const scanner& other) noexcept { *this = other; }
    /// The scanner becomes a copy of other, which it scans on from independently.
    scanner& operator=(const scanner& other) noexcept;

    /// Stores the next token in t and returns true, or returns false once no
    /// token is left and leaves t as it was. Scanning goes on after an error
    /// token: after an error at the next character, after a number_error at
    /// the character that stopped the number; a string_error ends the text.
    /// A comment or a run of blanks is a token only when the options ask.
    bool next(token_view& t) noexcept {
        const detail::batch_entry* at = head_;
        if (at == tail_) {
            if (rest_.at_end()) {
                // The last fill took the text to its end: no call to say so.
                head_ = batch_;
                tail_ = batch_;
                batch_position_ = static_cast<std::size_t>(rest_.end - begin_);
                return false;
            }
            if (!fill()) {
                return false;
            }
            // Where a fill begins, known without reading head_ back.
            at = batch_;
        }
        head_ = at + 1;
        const detail::batch_entry& e = *at;
        t.kind = e.kind();
        t.text = std::string_view(e.first, e.length());
        t.offset = static_cast<std::size_t>(e.first - begin_);
        t.escaped = e.escaped();
        return true;
    }

    /// The offset where the next scan begins: just after the characters of the
    /// last token (past the closing quote of a string), one past the offset of
    /// an error, at the character that stopped a number_error, and the size of
    /// the text after a string_error or once no token is left. Blanks and
    /// comments after the last token are not counted until the next scan,
    /// unless they are tokens of their own.
    std::size_t position() const noexcept;

    /// Range-for over the tokens that are left: each begin() goes on from
    /// where the scanner stands, and reads the first of them.
    iterator begin() noexcept;
    /// The end of every scan.
    iterator end() noexcept;

  private:
    // Tokens are scanned ahead in batches, so that the call per token that a
    // caller makes is a few stores.
    static constexpr unsigned batch_size = 256;

    // Scans the next batch, with some of the text left; false when only
    // blanks and comments were.
    bool fill() noexcept;
    // Scans the first batch of a new scanner.
    void start() noexcept;
    // Scans from where the scan stands into the batch from its start,
    // leaving rest_ and tail_ after what it scanned; returns tail_.
    detail::batch_entry* read_batch() noexcept;

    // The text, and the bulk path that fills the batch; null for the plain path.
    const char* begin_ = nullptr;
    detail::bulk_reader read_bulk_ = nullptr;

    // Where the scan of the next batch begins, and the end of the text.
    detail::cursor rest_{nullptr, nullptr};

    // The batch: tokens scanned ahead, the next one to hand out, and the
    // position before the first of them. Only the entries from head_ to
    // tail_ hold tokens, and the one before head_ the last token handed
    // out; the rest is never read. Pointers, not counts, so that handing a
    // token out takes no index arithmetic; a copy points into its own batch.
    detail::batch_entry batch_[batch_size];
    const detail::batch_entry* head_ = batch_;
    const detail::batch_entry* tail_ = batch_;
    std::size_t batch_position_ = 0;
};

/// Walks a scanner's tokens; all iterators of one scanner share its position.
class scanner::iterator {
  public:
    using iterator_category = std::input_iterator_tag;  ///< one pass over the tokens
    using value_type = token_view;                      ///< a token
    using difference_type = std::ptrdiff_t;             ///< a count of tokens
    using pointer = const token_view*;                  ///< the token stood on
    using reference = const token_view&;                ///< the token stood on

    /// The end of every scan.
    iterator() noexcept = default;

    /// The token the iterator stands on.
    reference operator*() const noexcept { return current_; }
    /// The token the iterator stands on.
    pointer operator->() const noexcept { return &current_; }

    /// Moves to the scanner's next token, or to the end.
    iterator& operator++() noexcept {
        if (!scanner_->next(current_)) {
            scanner_ = nullptr;
        }
        return *this;
    }

    /// Moves to the scanner's next token, or to the end, and returns the iterator before.
    iterator operator++(int) noexcept {
        iterator before = *this;
        ++*this;
        return before;
    }

    /// Two iterators are equal when both are at the end, or both walk one scanner.
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
        return a.scanner_ == b.scanner_;
    }
    /// The opposite of ==.
    friend bool operator!=(const iterator& a, const iterator& b) noexcept { return !(a == b); }

  private:
    friend class scanner;
    explicit iterator(scanner* s) noexcept : scanner_(s) { ++*this; }

    scanner* scanner_ = nullptr;
    token_view current_;
};

inline scanner::iterator scanner::begin() noexcept {
    return iterator(this);
}

inline scanner::iterator scanner::end() noexcept {
    return iterator();
}

/// A string body with its escapes resolved, as chars::unescape_in_place does:
/// the value of a string token whose view is escaped.
std::string unescape(std::string_view body);

}  // namespace exprlex

// ---- exprlex/tokenizer.hpp

// The tokenizer: turns one text into a list of owned tokens, up to the first
// error, in a single forward pass of the scanner.

namespace exprlex {

/// Turns one text into a list of owned tokens, up to and including the first
/// error token, in a single forward pass of the scanner. One tokenizer can be
/// reused for any number of texts; it is not shared between threads.
class tokenizer {
  public:
    /// A tokenizer in the fresh state: no text, no tokens, a default end token.
    tokenizer();

    /// A fresh tokenizer whose runs have comments and runs of blanks among
    /// their tokens as the options ask, as a scanner with them has (see
    /// scanner); reset keeps them.
    explicit tokenizer(scan_options options);

    /// Returns to the fresh state: no text, no tokens.
    void reset();

    /// Tokenizes the whole text. True when the end of the text was reached
    /// without an error token; false when the last token is an error token.
    /// The text must stay alive and unchanged for the duration of the call.
    bool tokenize(const std::string& text);

    /// The tokens of the last run, in text order.
    const std::deque<token>& tokens() const { return tokens_; }

    /// The end-of-input token of the last run: empty text, offset = text size.
    const token& end_token() const { return end_token_; }

  private:
    // Output of the run.
    std::deque<token> tokens_;
    // Two stored positions into tokens_; reset sets both to the end of the
    // list, and nothing reads them.
    std::deque<token>::const_iterator read_pos_;
    std::deque<token>::const_iterator saved_pos_;
    token end_token_;
    scan_options options_ = scan_options::none;

    // The text of the run, and where its scan stopped.
    const char* text_begin_ = nullptr;
    const char* cursor_ = nullptr;
    const char* text_end_ = nullptr;
};

}  // namespace exprlex

// ---- exprlex/version.hpp

// The version of exprlex, for checks at compile time and for messages. This
// is the version's one home: the build, the packages and the tools read it.

#define EXPRLEX_VERSION_MAJOR 1
#define EXPRLEX_VERSION_MINOR 1
#define EXPRLEX_VERSION_PATCH 0
#define EXPRLEX_VERSION_STRING "1.1.0"

// ---- exprlex/exprlex.hpp

// exprlex: a lexical analyser for arithmetic and logical expression text.
// This is the one header a user includes.

// ---- exprlex/bits.hpp

// Bit primitives of the bulk path, over 64-bit masks in which bit i stands
// for byte i of a block. They know nothing of the grammar.

// x86-64 with GNU extensions: the SSE2 and AVX2 paths, and tzcnt in asm.
// WebAssembly with its 128-bit SIMD, where the compiler takes SSE2's
// intrinsics to it (-msimd128 -msse2): the SSE2 path. Everything else has
// the portable path alone; a NEON path for ARM64 would be named here.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EXPRLEX_AVX2_BLOCKS 1
#define EXPRLEX_SSE2_BLOCKS 1
#elif defined(__wasm_simd128__) && defined(__SSE2__)
#define EXPRLEX_SSE2_BLOCKS 1
#endif

// The stages of a block are inlined into the block loop of each path, so
// that its masks stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define EXPRLEX_BULK_INLINE inline __attribute__((always_inline))
#else
#define EXPRLEX_BULK_INLINE inline
#endif

namespace exprlex {
namespace detail {

// A block is 64 bytes; its classes are read from the block and the byte
// after it, which tells whether the last byte begins a pair.
constexpr unsigned block_size = 64;
constexpr std::ptrdiff_t block_reach = 65;

constexpr std::uint64_t all_bits = ~std::uint64_t{0};
constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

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

#ifdef EXPRLEX_AVX2_BLOCKS
// The lowest set bit of x, or 64 when x is 0; only for code that runs on
// processors with tzcnt (all that have AVX2), since older ones read it as
// bsf, which leaves 0 undefined. In asm, as the intrinsic would need the
// instruction set named on every function it is inlined through; the xor
// breaks the wait on the old value of the destination that some processors
// have. Written in both dialects, for builds with -masm=intel.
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
    return all_bits << i;
}
constexpr std::uint64_t below_bit(unsigned i) noexcept {
    return ~from_bit(i);
}

// Bits from i + 1 up, none when i is 63.
constexpr std::uint64_t after_bit(unsigned i) noexcept {
    return i < 63 ? from_bit(i + 1) : 0;
}

// Bits i to j, both included; i <= j < 64.
constexpr std::uint64_t bits_between(unsigned i, unsigned j) noexcept {
    return from_bit(i) & (all_bits >> (63 - j));
}

// The first bit of each run of set bits, and the last.
constexpr std::uint64_t run_firsts(std::uint64_t x) noexcept {
    return x & ~(x << 1);
}
constexpr std::uint64_t run_lasts(std::uint64_t x) noexcept {
    return x & ~(x >> 1);
}

// The runs of set bits in all whose first bit is in first: adding a run's
// first bit to the run carries through it and clears it, and the carry
// stops on the clear bit after it.
constexpr std::uint64_t runs_from(std::uint64_t all, std::uint64_t first) noexcept {
    return all & ~(all + first);
}

// For each run of set bits in all that holds a bit of marks, the bit just
// after the run: the carry of adding those bits leaves the run there, and
// stray bits it leaves inside are not after any run.
constexpr std::uint64_t after_runs_with(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & ~all;
}

// The bits of marks after the first one in each run of all: adding the
// marks clears a run from its first mark on, but for the later marks.
constexpr std::uint64_t later_in_runs(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & marks & all;
}

// The bits of x that no odd run of escapes just before them escapes: a run
// adds its first bit to itself and carries just past its end, and the run
// is odd when its first bit and that end lie on bits of different parity.
// A run that begins on bit 0 is counted from there.
constexpr std::uint64_t unescaped(std::uint64_t x, std::uint64_t escapes) noexcept {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t starts = run_firsts(escapes);
    const std::uint64_t even_ends = (escapes + (starts & even)) & ~escapes;
    const std::uint64_t odd_ends = (escapes + (starts & ~even)) & ~escapes;
    const std::uint64_t escaped = (even_ends & ~even) | (odd_ends & even);
    return x & ~escaped;
}

// Whether the run of set bits that reaches bit 63, if any, is odd: it
// begins just above the highest clear bit.
inline bool odd_run_at_top(std::uint64_t x) noexcept {
    const unsigned length = ~x == 0 ? 64 : 63 - high_bit(~x);
    return (x >> 63) != 0 && (length & 1) != 0;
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

// Pairs taken greedily from the left, where bit i stands for a pair of
// bits i and i + 1: in a chain of overlapping candidates, every other one
// from the first.
inline std::uint64_t greedy_pairs(std::uint64_t candidates) noexcept {
    std::uint64_t taken = 0;
    while (candidates != 0) {
        const unsigned i = low_bit(candidates);
        taken |= std::uint64_t{1} << i;
        candidates &= i < 62 ? from_bit(i + 2) : 0;
    }
    return taken;
}

// a when take holds, else b, by masks: compilers make a branch of the plain
// choice, which mispredicts where the choice follows the text.
template <class T>
inline T* choose(bool take, T* a, T* b) noexcept {
    const std::uintptr_t mask = 0 - static_cast<std::uintptr_t>(take);
    return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(a) & mask) |
                                (reinterpret_cast<std::uintptr_t>(b) & ~mask));
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/runs.hpp

// Runs of a character class eight characters at a time, for the long runs of
// the plain scanners: a word of eight is judged with a few integer operations
// and no branch per character. Each restates a class of chars.hpp, and a
// test holds it to that class for every byte value in every lane.

namespace exprlex {
namespace detail {

constexpr std::uint64_t lanes(unsigned char c) {
    return 0x0101010101010101u * c;
}

constexpr std::uint64_t high_bits = lanes(0x80);

// The eight characters from p as one word, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
    return load_low_first(reinterpret_cast<const unsigned char*>(p));
}

// High bit of each lane set where the lane's byte x, taken below 128, lies in [lo, hi].
constexpr std::uint64_t in_range(std::uint64_t low7, unsigned char lo, unsigned char hi) {
    return (low7 + lanes(static_cast<unsigned char>(0x80 - lo))) &
           ~(low7 + lanes(static_cast<unsigned char>(0x7f - hi))) & high_bits;
}

// The number of leading lanes whose high bit is clear in mask; 8 when all are.
inline std::size_t leading_clear_lanes(std::uint64_t mask) {
    if (mask == 0) {
        return 8;
    }
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_ctzll(mask)) / 8;
#else
    std::size_t n = 0;
    while ((mask & 0x80) == 0) {
        mask >>= 8;
        ++n;
    }
    return n;
#endif
}

// How many of the eight characters from p are letters, digits or '_', before
// the first that is not.
inline std::size_t name_run8(const char* p) {
    const std::uint64_t w = load8(p);
    const std::uint64_t low7 = w & ~high_bits;
    const std::uint64_t name = (in_range(low7 | lanes(0x20), 'a', 'z') | in_range(low7, '0', '9') |
                                in_range(low7, '_', '_')) &
                               ~w;
    return leading_clear_lanes(~name & high_bits);
}

// How many of the eight characters from p are decimal digits, before the first that is not.
inline std::size_t digit_run8(const char* p) {
    const std::uint64_t w = load8(p);
    const std::uint64_t digit = in_range(w & ~high_bits, '0', '9') & ~w;
    return leading_clear_lanes(~digit & high_bits);
}

// High bit of each lane set where the lane's byte is zero.
constexpr std::uint64_t zero_lanes(std::uint64_t w) {
    return ~(((w & ~high_bits) + ~high_bits) | w) & high_bits;
}

// How many of the eight characters from p are neither a single quote nor a
// backslash, before the first that is one: the plain run of a string body.
inline std::size_t plain_run8(const char* p) {
    const std::uint64_t w = load8(p);
    return leading_clear_lanes(zero_lanes(w ^ lanes('\'')) | zero_lanes(w ^ lanes('\\')));
}

// How many of the eight characters from p are blanks, before the first that is not.
inline std::size_t blank_run8(const char* p) {
    const std::uint64_t w = load8(p);
    const std::uint64_t blank =
        (in_range(w & ~high_bits, '\b', '\r') | zero_lanes(w ^ lanes(' '))) & ~w;
    return leading_clear_lanes(~blank & high_bits);
}

// The first position from p, not beyond end, whose character is outside a
// class: eight at a time with run8 while eight remain, then one by one with
// the per-character test.
template <typename Run8, typename Member>
inline const char* skip_run(const char* p, const char* end, Run8 run8, Member member) {
    while (end - p >= 8) {
        const std::size_t n = run8(p);
        p += n;
        if (n < 8) {
            return p;
        }
    }
    while (p != end && member(*p)) {
        ++p;
    }
    return p;
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/blanks.hpp

// Blanks: the characters that only separate tokens.

namespace exprlex {
namespace detail {

// Moves c past a run of blanks, if it stands on one.
inline void skip_blanks(cursor& c) noexcept {
    const char* p = c.p;
    // Most tokens are apart by one space or none; stepping over a single space
    // without a branch saves a misprediction on each of them.
    p += !c.at_end(p) && *p == ' ';
    if (c.at_end(p) || !chars::is_blank(*p)) {
        c.p = p;
        return;
    }
    // A longer run.
    c.p = skip_run(p, c.end, blank_run8, chars::is_blank);
}

// Called only on a blank: the run of blanks from there, as a token.
inline batch_entry read_blanks(cursor& c) noexcept {
    const char* start = c.p;
    c.p = skip_run(start + 1, c.end, blank_run8, chars::is_blank);
    return batch_entry::of(start, static_cast<std::size_t>(c.p - start), token_kind::blank);
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/comments.hpp

// Comments: '#' or "//" to the end of the line, and "/*" to the first "*/",
// without nesting. No token comes of them unless the scan asks for comments,
// and one left unclosed runs quietly to the end of the text. The bulk path finds the comments
// inside a block in its masks; one that goes on past a block is carried here.

namespace exprlex {
namespace detail {

enum class comment_kind : unsigned char { none, line, block };

// What two characters open: a kind of comment and the opener's length.
struct comment_opener {
    comment_kind kind;
    unsigned length;
};

// '#' opens a line comment on its own; '/' opens one only with a second
// character, '/' for a line comment and '*' for a block comment.
constexpr comment_opener comment_opens(char c0, char c1) noexcept {
    if (c0 == '#') {
        return {comment_kind::line, 1};
    }
    if (c0 == '/' && c1 == '/') {
        return {comment_kind::line, 2};
    }
    if (c0 == '/' && c1 == '*') {
        return {comment_kind::block, 2};
    }
    return {comment_kind::none, 0};
}

// A line feed closes a line comment, which takes it in; "*/" closes a block
// comment. The characters of the opener never count towards the closer.
constexpr bool comment_closes(char c0, char c1, comment_kind kind) noexcept {
    return (kind == comment_kind::line && c0 == '\n') ||
           (kind == comment_kind::block && c0 == '*' && c1 == '/');
}

constexpr unsigned closer_length(comment_kind kind) noexcept {
    return kind == comment_kind::line ? 1 : 2;
}

// Where the closer of a comment of the given kind begins, from p on, or end
// when the comment runs to the end of the text.
inline const char* find_closer(const char* p, const char* end, comment_kind kind) noexcept {
    // Both closers begin with one known character, which memchr finds fast.
    const char first = kind == comment_kind::line ? '\n' : '*';
    while (p != end) {
        const void* hit = std::memchr(p, first, static_cast<std::size_t>(end - p));
        if (hit == nullptr) {
            break;
        }
        p = static_cast<const char*>(hit);
        // At the last character there is nothing after it to complete "*/".
        if (comment_closes(p[0], p + 1 == end ? '\0' : p[1], kind)) {
            return p;
        }
        ++p;
    }
    return end;
}

// Moves c past a run of comments and the blanks between and after them, if
// it stands on a comment; as a loop, so that the stack does not grow with
// the number of comments.
inline void skip_comments(cursor& c) noexcept {
    for (;;) {
        // An opener needs two characters, so a final '#' or '/' opens nothing.
        if (c.at_end() || c.at_end(c.p + 1)) {
            return;
        }
        const comment_opener opener = comment_opens(c.p[0], c.p[1]);
        if (opener.kind == comment_kind::none) {
            return;
        }
        c.p = find_closer(c.p + opener.length, c.end, opener.kind);
        if (c.at_end()) {
            return;
        }
        c.p += closer_length(opener.kind);
        skip_blanks(c);
    }
}

// Called only with c.p on a character that may open a comment: moves c past
// the comment that opens there, up to its line feed or past its "*/", and
// returns where it began, or null, with c unmoved, when none opens there.
inline const char* read_comment(cursor& c) noexcept {
    // An opener needs two characters, so a final '#' or '/' opens nothing.
    if (c.at_end() || c.at_end(c.p + 1)) {
        return nullptr;
    }
    const comment_opener opener = comment_opens(c.p[0], c.p[1]);
    if (opener.kind == comment_kind::none) {
        return nullptr;
    }
    const char* start = c.p;
    const char* closer = find_closer(c.p + opener.length, c.end, opener.kind);
    c.p = closer == c.end || opener.kind == comment_kind::line ? closer : closer + 2;
    return start;
}

// A comment that a block of the bulk path leaves open: its kind, and for a
// block comment what the block's last byte means to the next block's first.
struct open_comment {
    comment_kind kind = comment_kind::none;
    // The next block's first byte is the '*' of the opener, which closes nothing.
    bool opener_star_next = false;
    // The block's last byte is a '*' after the opener, which a '/' first in
    // the next block closes.
    bool star_last = false;
};

// The comment of the given kind that opens at bit o of a block and is still
// open at its end; closer_star marks each '*' of the block that a '/' follows.
inline open_comment comment_left_open(comment_kind kind, unsigned o,
                                      std::uint64_t closer_star) noexcept {
    if (kind != comment_kind::block) {
        return {kind, false, false};
    }
    // A block comment's '*' after its '/' at o closes nothing.
    return {kind, o == 63, (closer_star >> 63) != 0 && o + 1 < 63};
}

// Where the scan goes on after a comment that an earlier block left open,
// looked for 64 bytes at a time by its closer alone while a block's reach
// is left, and what is still open then.
struct comment_skip {
    const char* resume;
    open_comment still_open;
};

// Called only with q the start of the block after the one that left c open.
// Finder::comment_closers(q, kind) gives the bits of a block's closers: its
// line feeds for a line comment; for a block comment each '*' that a '/'
// follows.
template <class Finder>
EXPRLEX_BULK_INLINE comment_skip skip_open_comment(const char* q, const char* end,
                                                   open_comment c) noexcept {
    for (; end - q >= block_reach; q += block_size) {
        const std::uint64_t found = Finder::comment_closers(q, c.kind);
        // Bit k when the comment's last byte is byte k: a block comment's '/'
        // is the byte after its '*', which is the first byte when the last
        // block ended on the '*'; the opener's own '*' closes nothing.
        const std::uint64_t close =
            c.kind == comment_kind::line
                ? found
                : ((c.opener_star_next ? found & ~std::uint64_t{1} : found) << 1) |
                      std::uint64_t{c.star_last};
        c.opener_star_next = false;
        if (close != 0) {
            return {q + low_bit(close) + 1, open_comment{}};
        }
        c.star_last = c.kind == comment_kind::block && (found >> 63) != 0;
    }
    return {q, c};
}

// Called only with p where the bulk path stopped inside the open comment c:
// where the scan goes on, after the comment's closer or at the end.
inline const char* finish_open_comment(const char* p, const char* end, open_comment c) noexcept {
    // The '*' that ended the last block may close the comment with a '/' at p;
    // the opener's own '*' at p closes nothing.
    const char* from = c.opener_star_next ? p + 1 : c.star_last ? p - 1 : p;
    const char* closer = find_closer(from, end, c.kind);
    return closer == end ? end : closer + closer_length(c.kind);
}

// As finish_open_comment, but where the comment itself ends: at the line
// feed of a line comment, which is left to the blanks after it.
inline const char* open_comment_end(const char* p, const char* end, open_comment c) noexcept {
    const char* from = c.opener_star_next ? p + 1 : c.star_last ? p - 1 : p;
    const char* closer = find_closer(from, end, c.kind);
    return closer == end || c.kind == comment_kind::line ? closer : closer + 2;
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/numbers.hpp

// Numbers: digits with at most one '.', and exponent letters with a sign.
// The rule is stated twice here, one form beside the other: as the plain
// scanner, one character at a time, and as masks over a block for the bulk
// path, which settles the common forms and leaves every other to the plain
// scanner.

namespace exprlex {
namespace detail {

// The exponent letters, 'e' and 'E': the characters that chars::same_letter
// matches with 'e', which only letters can.
constexpr bool is_exponent_letter(char c) noexcept {
    return c == 'e' || c == 'E';
}

// Called only on a decimal digit or '.', with nothing but digits from it up
// to from, which the scan takes on from.
inline batch_entry read_number(cursor& c, const char* from) noexcept {
    const char* start = c.p;
    const char* p = from;
    // These flags are only ever set within one number, never cleared.
    bool dot_seen = false;
    bool exponent_seen = false;
    bool exponent_sign_seen = false;
    bool exponent_digit_seen = false;

    bool malformed = false;
    while (!c.at_end(p)) {
        const char ch = *p;
        if (chars::is_decimal(ch)) {
            // Digits are taken anywhere, a whole run at once; after an exponent
            // letter they close the window for its sign.
            exponent_digit_seen = exponent_digit_seen || exponent_seen;
            p = skip_run(p + 1, c.end, digit_run8, chars::is_decimal);
            continue;
        } else if (ch == '.') {
            if (dot_seen) {
                malformed = true;
                break;
            }
            dot_seen = true;
        } else if (chars::is_alpha(ch) && chars::same_letter('e', ch)) {
            // An exponent letter needs a sign or a digit after it; any number
            // of them may be taken. Only letters are worth the case-folding
            // call, since nothing else folds to 'e'.
            if (c.at_end(p + 1) || !(chars::is_sign_char(p[1]) || chars::is_decimal(p[1]))) {
                malformed = true;
                break;
            }
            exponent_seen = true;
        } else if (exponent_seen && !exponent_digit_seen && chars::is_sign_char(ch)) {
            if (exponent_sign_seen) {
                malformed = true;
                break;
            }
            exponent_sign_seen = true;
        } else {
            break;
        }
        ++p;
    }
    c.p = p;
    // A malformed number keeps what was taken; the offending character is left
    // under the cursor, where scanning goes on.
    return batch_entry::of(start, static_cast<std::size_t>(p - start),
                           malformed ? token_kind::number_error : token_kind::number);
}

// Called only on a decimal digit or '.'.
inline batch_entry read_number(cursor& c) noexcept {
    return read_number(c, c.p);
}

// ---- The rule over the masks of a block, bit i for byte i.

// A sign joins a number, and the run of word characters it stands in, when
// an exponent letter is before it and a digit or '.' before that: "1e+5",
// ".E-1". Whether the run is a number, and the sign its first, the flags
// below tell.
constexpr std::uint64_t exponent_signs(std::uint64_t sign, std::uint64_t exponent,
                                       std::uint64_t number_start) noexcept {
    return sign & (exponent << 1) & (number_start << 2);
}

// The bytes a number may hold where it goes on into the next block: digits,
// from which read_number takes it on.
constexpr std::uint64_t number_digits(std::uint64_t number_start, std::uint64_t dot) noexcept {
    return number_start & ~dot;
}

// A block's runs of word characters as the number rule reads them.
struct number_masks {
    // Letters, digits, '_', '.' and the signs joined to the runs.
    std::uint64_t word;
    // The runs that begin with a digit or '.'.
    std::uint64_t numbers;
    // The last byte of each run.
    std::uint64_t last;
    // Letters and '_'.
    std::uint64_t letters;
    std::uint64_t exponent;
    std::uint64_t dot;
    // The signs joined to runs, and all signs.
    std::uint64_t joined;
    std::uint64_t sign;
};

// Bits that flag a run the masks do not settle as one number token: a
// letter or '_' in a number but an exponent letter, an exponent letter that
// ends one, a second '.', a second exponent letter, a '.' after the
// exponent letter, and a joined sign with a second sign after it. The plain
// scanner takes each flagged run, from its start.
constexpr std::uint64_t number_flags(const number_masks& w) noexcept {
    const std::uint64_t from_exponent = w.word & ~(w.word + (w.exponent & w.numbers));
    return (w.numbers & ((w.letters & ~w.exponent) | (w.exponent & w.last))) |
           later_in_runs(w.word, w.dot) | later_in_runs(w.word, w.exponent & w.numbers) |
           (w.dot & from_exponent) | (w.joined & w.last & (w.sign >> 1));
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/operators.hpp

// Operators: the eight two-character forms, and every operator character alone.

namespace exprlex {
namespace detail {

// The kind of a two-character operator, or none when the pair is not one.
constexpr token_kind pair_kind(char c0, char c1) noexcept {
    // Every pair ends in '=', '<' or '>'; most operators are followed by
    // something else, so that is tested first.
    if (c1 == '=') {
        switch (c0) {
            case '<': return token_kind::less_equal;
            case '>': return token_kind::greater_equal;
            case '!': return token_kind::not_equal;
            case '=': return token_kind::equal;
            case ':': return token_kind::assign;
            default: return token_kind::none;
        }
    }
    if (c1 == '>') {
        return c0 == '<'   ? token_kind::not_equal
               : c0 == '>' ? token_kind::shift_right
                           : token_kind::none;
    }
    if (c1 == '<' && c0 == '<') {
        return token_kind::shift_left;
    }
    return token_kind::none;
}

// Called only on an operator character.
inline batch_entry read_operator(cursor& c) noexcept {
    const char* p = c.p;
    // Pairs are taken greedily, with no look-ahead past the second character.
    if (!c.at_end(p + 1)) {
        const token_kind kind = pair_kind(p[0], p[1]);
        if (kind != token_kind::none) {
            c.p = p + 2;
            return batch_entry::of(p, 2, kind);
        }
    }
    // ';' shares its code with the end of the text, '&' and '|' are symbols,
    // and '<', '=' and '>' alone have the codes of less, equal and greater.
    c.p = p + 1;
    return batch_entry::of(p, 1, operator_kind(*p));
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/bulk/classify.hpp

// Stage 1 of the bulk path: the character classes of a block of 64 bytes as
// bit masks, bit i for byte i. The reference classifier takes one byte at a
// time through a table built from the character classes and the rules of
// comments and operators; the portable path's bit-sliced classifier, and the
// SSE2 and AVX2 ones, give the same masks, which a test holds for every byte
// value in every lane. A classifier for another instruction set (NEON) would
// sit beside them, in a file of its own, as a path type like these.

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

// ---- exprlex/bulk/classify_avx2.hpp

// Stage 1 with AVX2: each byte's classes from two table lookups, one by each
// half of the byte, 32 bytes at a time. The tables are checked at compile
// time against the reference table of classify_portable for every byte.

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

// ---- exprlex/bulk/classify_sse2.hpp

// Stage 1 with SSE2, the x86-64 baseline, and WebAssembly's SIMD through it:
// each class of classify_portable by comparisons, 16 bytes at a time.

#ifdef EXPRLEX_SSE2_BLOCKS
#include <emmintrin.h>

namespace exprlex {
namespace detail {
namespace sse2 {

// 16 copies of one byte, for comparing a vector against it from memory:
// compilers otherwise build each such constant in registers, and spill them.
template <char x>
struct splat {
    alignas(16) static constexpr char bytes[16] = {x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x};
};

template <int x>
inline __m128i bytes() noexcept {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(splat<static_cast<char>(x)>::bytes));
}

template <char x>
inline __m128i equal(__m128i v) noexcept {
    return _mm_cmpeq_epi8(v, bytes<x>());
}

// A byte lies in [lo, lo + n) exactly when, moved down by lo and across by
// 128, it compares below n - 128 as a signed byte: the unsigned range test
// that SSE2 lacks.
template <int lo, int n>
inline __m128i in_range(__m128i v) noexcept {
    return _mm_cmpgt_epi8(bytes<n - 128>(), _mm_add_epi8(v, bytes<128 - lo>()));
}

// The 16 lanes' top bits, placed at bit shift of a block's mask.
inline std::uint64_t mask_at(__m128i v, unsigned shift) noexcept {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
}

inline __m128i load(const char* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Adds to m the masks of the 16 bytes of c at bit shift, the bytes after
// each being those of next.
EXPRLEX_BULK_INLINE void classify_part(block_masks& m, __m128i c, __m128i next,
                                       unsigned shift) noexcept {
    // Setting bit 5 folds upper case onto lower case and moves no other
    // byte into 'a' to 'z'.
    const __m128i lower = _mm_or_si128(c, bytes<0x20>());
    const __m128i digit = in_range<'0', 10>(c);
    const __m128i dot = equal<'.'>(c);
    const __m128i underscore = equal<'_'>(c);
    const __m128i equal_next = equal<'='>(next);
    const __m128i greater_next = equal<'>'>(next);
    const __m128i slash_next = equal<'/'>(next);
    const __m128i slash = equal<'/'>(c);
    const __m128i pair = _mm_or_si128(
        _mm_or_si128(
            _mm_and_si128(equal<'<'>(c),
                          _mm_or_si128(_mm_or_si128(equal_next, greater_next), equal<'<'>(next))),
            _mm_and_si128(equal<'>'>(c), _mm_or_si128(equal_next, greater_next))),
        _mm_and_si128(_mm_or_si128(_mm_or_si128(equal<'!'>(c), equal<'='>(c)), equal<':'>(c)),
                      equal_next));
    m.word |= mask_at(
        _mm_or_si128(_mm_or_si128(in_range<'a', 26>(lower), digit), _mm_or_si128(underscore, dot)),
        shift);
    m.number_start |= mask_at(_mm_or_si128(digit, dot), shift);
    m.underscore |= mask_at(underscore, shift);
    m.dot |= mask_at(dot, shift);
    m.exponent |= mask_at(equal<'e'>(lower), shift);
    m.sign |= mask_at(_mm_or_si128(equal<'+'>(c), equal<'-'>(c)), shift);
    m.blank |= mask_at(_mm_or_si128(in_range<'\b', 6>(c), equal<' '>(c)), shift);
    m.quote |= mask_at(equal<'\''>(c), shift);
    m.backslash |= mask_at(equal<'\\'>(c), shift);
    m.hash |= mask_at(equal<'#'>(c), shift);
    m.line_feed |= mask_at(equal<'\n'>(c), shift);
    m.comment_slash |=
        mask_at(_mm_and_si128(slash, _mm_or_si128(slash_next, equal<'*'>(next))), shift);
    m.block_slash |= mask_at(_mm_and_si128(slash, equal<'*'>(next)), shift);
    m.closer_star |= mask_at(_mm_and_si128(equal<'*'>(c), slash_next), shift);
    m.pair |= mask_at(pair, shift);
}

inline block_masks classify(const char* p) noexcept {
    block_masks m{};
    for (unsigned shift = 0; shift < block_size; shift += 16) {
        classify_part(m, load(p + shift), load(p + shift + 1), shift);
    }
    return m;
}

// The 16 bytes of c after its first, and then the first of after.
EXPRLEX_BULK_INLINE __m128i after_first(__m128i c, __m128i after) noexcept {
    return _mm_or_si128(_mm_srli_si128(c, 1), _mm_slli_si128(after, 15));
}

// An unsigned word of the bytes from p.
template <class Word>
inline Word load_word(const char* p) noexcept {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Blanks from byte k of a word on, for k up to 8; the bytes are numbered
// from the low end, as a little-endian load puts them.
inline std::uint64_t blanks_from(unsigned k) noexcept {
    return k >= 8 ? 0 : 0x2020202020202020u << (8 * k);
}

// Called only with 0 < n <= 16: the n bytes from p and blanks after them,
// from loads within the n bytes. Two loads that overlap hold the same bytes
// where they overlap, so that or-ing them puts each byte in its place.
EXPRLEX_BULK_INLINE __m128i front16(const char* p, std::size_t n) noexcept {
    const auto k = static_cast<unsigned>(n);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (k > 8) {
        low = load_word<std::uint64_t>(p);
        high = (load_word<std::uint64_t>(p + k - 8) >> (8 * (16 - k))) | blanks_from(k - 8);
    } else if (k >= 4) {
        low = load_word<std::uint32_t>(p) |
              std::uint64_t{load_word<std::uint32_t>(p + k - 4)} << (8 * (k - 4)) | blanks_from(k);
        high = blanks_from(0);
    } else {
        low = static_cast<unsigned char>(p[0]) |
              std::uint64_t{static_cast<unsigned char>(p[k / 2])} << (8 * (k / 2)) |
              std::uint64_t{static_cast<unsigned char>(p[k - 1])} << (8 * (k - 1)) | blanks_from(k);
        high = blanks_from(0);
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// Called only with 0 < n <= 64 and blanks at copy: stores the n bytes from
// p there. Up to 32 bytes, 16 bytes a store with blanks after the text, put
// together from loads within the n bytes, so that each load of
// classify_stored takes its bytes from one store: a wide load over narrower
// stores waits for them to reach the cache, a stall on the path of every
// short text. Longer tails are copied as they come, which measured faster.
inline void store_tail(char* copy, const char* p, std::size_t n) noexcept {
    if (n > 32) {
        copy_short(copy, p, n);
    } else if (n > 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(copy), load(p));
        _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), front16(p + 16, n - 16));
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(copy), front16(p, n));
    }
}

// Called only with the lower half of a block stored by store_tail at copy
// and blanks after it to the block's reach: the masks of classify, each part
// from one load, the bytes after it from the same registers.
inline block_masks classify_stored_half(const char* copy) noexcept {
    const __m128i c0 = _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
    const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(copy + 16));
    block_masks m{};
    classify_part(m, c0, after_first(c0, c1), 0);
    classify_part(m, c1, after_first(c1, bytes<' '>()), 16);
    // What the parts left out hold: blanks, which pair with nothing.
    m.blank |= all_bits << 32;
    return m;
}

inline std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
    std::uint64_t m = 0;
    for (unsigned shift = 0; shift < block_size; shift += 16) {
        const __m128i c = load(p + shift);
        if (kind == comment_kind::line) {
            m |= mask_at(equal<'\n'>(c), shift);
        } else {
            m |= mask_at(_mm_and_si128(equal<'*'>(c), equal<'/'>(load(p + shift + 1))), shift);
        }
    }
    return m;
}

}  // namespace sse2

struct sse2_path {
    static constexpr bool has_tzcnt = false;
    static block_masks classify(const char* p) noexcept { return sse2::classify(p); }
    static void store_tail(char* copy, const char* p, std::size_t n) noexcept {
        sse2::store_tail(copy, p, n);
    }
    static block_masks classify_stored_half(const char* copy) noexcept {
        return sse2::classify_stored_half(copy);
    }
    // A short text's bytes stored and classified, as read_short takes them.
    static block_masks store_short(char* copy, const char* p, std::size_t n) noexcept {
        store_tail(copy, p, n);
        return classify_stored_half(copy);
    }
    static block_masks classify_stored(const char* copy) noexcept { return sse2::classify(copy); }
    static std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
        return sse2::comment_closers(p, kind);
    }
};

}  // namespace detail
}  // namespace exprlex

#endif  // EXPRLEX_SSE2_BLOCKS

// ---- exprlex/scan/strings.hpp

// Quoted strings: a body between single quotes, with backslash escapes. A
// backslash and the character after it are a pair, whatever that character
// is: it neither closes the string nor begins another pair.

namespace exprlex {
namespace detail {

// Called only on a single quote, with from in the body after it and no
// backslash before from that escapes from; escape_seen tells whether the
// body holds a backslash before from.
inline batch_entry read_quoted(cursor& c, const char* from, bool escape_seen) noexcept {
    const char* body = c.p + 1;
    const char* p = from;
    while (!c.at_end(p)) {
        // Plain characters go eight at a time while eight remain.
        if (c.end - p >= 8) {
            const std::size_t n = plain_run8(p);
            p += n;
            if (n == 8) {
                continue;
            }
        }
        if (*p == '\'') {
            break;
        }
        if (*p == '\\') {
            escape_seen = true;
            // A backslash that is the last character escapes nothing and
            // leaves the literal open.
            p = c.at_end(p + 1) ? c.end : p + 2;
        } else {
            ++p;
        }
    }

    const std::size_t length = static_cast<std::size_t>(p - body);
    if (c.at_end(p)) {
        // Unterminated: the raw body, and nothing after it to scan.
        c.p = c.end;
        return batch_entry::of(body, length, token_kind::string_error);
    }
    // The view is the raw body; its value differs only when it holds an escape.
    c.p = p + 1;
    return batch_entry::of(body, length, token_kind::string, escape_seen);
}

// Called only on a single quote.
inline batch_entry read_quoted(cursor& c) noexcept {
    // A quote that is the last character of the text cannot open a literal.
    if (c.at_end(c.p + 1)) {
        const char* quote = c.p;
        c.p = c.end;
        return batch_entry::of(quote, 1, token_kind::string_error);
    }
    return read_quoted(c, c.p + 1, false);
}

// A string that a block of the bulk path leaves open.
struct open_string {
    // Its body so far ends in an odd run of backslashes, which escapes the
    // next block's first byte.
    bool escape_next = false;
    // Its body so far holds a backslash.
    bool escaped = false;
};

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/bulk/carry.hpp

// What one block of the bulk path leaves open for the next.

namespace exprlex {
namespace detail {

// At most one thing is open at a block's end: a comment, a string, or a
// name or a number that reaches the block's last byte.
struct block_carry {
    enum class open_kind : unsigned char { nothing, comment, string, name, number };
    open_kind open = open_kind::nothing;
    // Where it began: a comment's first character, a string's opening quote,
    // the first character of a name or a number.
    const char* start = nullptr;
    open_comment comment;
    open_string string;
};

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/bulk/regions.hpp

// Stage 2 of the bulk path: the strings and comments of a block. It marks
// the bytes inside them, the quotes of each string, and what the block
// leaves open for the next: a string, or a comment, which it skips to its
// closer so that no block begins inside one.

namespace exprlex {
namespace detail {

struct block_regions {
    // Bytes inside strings and comments, quotes and comment marks included,
    // and the bytes taken before this stage.
    std::uint64_t inside = 0;
    // The quotes of each string that opens and closes in the block.
    std::uint64_t string_first = 0;
    std::uint64_t string_last = 0;
    // The closing quote of each string whose body holds a backslash.
    std::uint64_t escaped = 0;
    // A string that an earlier block left open closes in this one: its
    // opening quote, where in the block its closing quote is, and whether
    // its body holds a backslash.
    const char* closed_string = nullptr;
    unsigned closed_at = 0;
    bool closed_escaped = false;
    // The block is inside a string from end to end.
    bool all_string = false;
    // Where the next block begins: just after a comment left open, which is
    // skipped to its closer as soon as it is found open, or the block's end.
    std::size_t advance = block_size;
    // The first and the last byte of each comment that opens and closes in
    // the block, a line comment's last byte the one before its line feed.
    std::uint64_t comment_first = 0;
    std::uint64_t comment_last = 0;
    // A comment left open at the block's end: where it begins, and where it
    // ends (at a line comment's line feed) when skipping found its closer.
    const char* open_comment = nullptr;
    const char* open_comment_end = nullptr;
};

// A comment opens at the bit o of the block at p and is open at its end:
// carry holds it, and it is skipped by its closer alone, 64 bytes at a time,
// so that the next block begins after it; still open past the bytes that
// blocks may read, carry holds it for the plain scanner.
template <class Path>
EXPRLEX_BULK_INLINE void leave_comment_open(const char* p, const char* end, comment_kind kind,
                                            unsigned o, std::uint64_t closer_star, block_regions& r,
                                            block_carry& carry) noexcept {
    carry.open = block_carry::open_kind::comment;
    carry.start = p + o;
    const comment_skip skip =
        skip_open_comment<Path>(p + block_size, end, comment_left_open(kind, o, closer_star));
    r.advance = static_cast<std::size_t>(skip.resume - p);
    carry.comment = skip.still_open;
    r.open_comment = p + o;
    if (skip.still_open.kind == comment_kind::none) {
        carry.open = block_carry::open_kind::nothing;
        r.open_comment_end = skip.resume - (kind == comment_kind::line ? 1 : 0);
    }
}

// The comments of a block with no string in it or left open into it, each
// as if there were no other: false when a comment opens inside another of
// the other kind, or where "/*/" or "*/*" leave a byte to either of two
// comments, for only a scan in order tells those apart.
template <class Path>
EXPRLEX_BULK_INLINE bool comments_alone(const char* p, const char* end, const block_masks& m,
                                        block_regions& r, block_carry& carry) noexcept {
    // The '/' of each "*/", when it lies in the block.
    const std::uint64_t closers = m.closer_star << 1;
    if (((m.closer_star & (m.block_slash << 1)) | (closers & m.block_slash)) != 0) {
        return false;
    }
    // Line comments: in each line, from its first opener to its line feed.
    // Subtracting a line's first bit from its openers and line feeds borrows
    // up to the first of them, and subtracting an opener from the line feeds
    // borrows up to the next.
    const std::uint64_t line_open = m.hash | (m.comment_slash & ~m.block_slash);
    const std::uint64_t line_firsts = (m.line_feed << 1) | 1;
    const std::uint64_t line_marks = line_open | m.line_feed;
    const std::uint64_t line_starts = (line_marks ^ (line_marks - line_firsts)) & line_open;
    const std::uint64_t line_spans = m.line_feed ^ (m.line_feed - line_starts);
    // Block comments, the same way between closers.
    const std::uint64_t stretch_firsts = (closers << 1) | 1;
    const std::uint64_t block_marks = m.block_slash | closers;
    const std::uint64_t block_starts =
        (block_marks ^ (block_marks - stretch_firsts)) & m.block_slash;
    const std::uint64_t block_spans = closers ^ (closers - block_starts);
    // Each holds the other's starts when a comment opens inside the other.
    if ((line_starts & block_spans) != 0 || (block_starts & line_spans) != 0) {
        return false;
    }
    r.inside |= line_spans | block_spans;
    r.comment_first = line_starts | block_starts;
    r.comment_last = ((line_spans & m.line_feed) >> 1) | (block_spans & closers);
    if ((line_spans >> 63) != 0 && (m.line_feed >> 63) == 0) {
        const unsigned o = high_bit(line_starts);
        r.comment_first &= ~(std::uint64_t{1} << o);
        leave_comment_open<Path>(p, end, comment_kind::line, o, 0, r, carry);
    } else if ((block_spans >> 63) != 0 && (closers >> 63) == 0) {
        const unsigned o = high_bit(block_starts);
        r.comment_first &= ~(std::uint64_t{1} << o);
        leave_comment_open<Path>(p, end, comment_kind::block, o, m.closer_star, r, carry);
    }
    return true;
}

// The quotes of a block that open or close strings, with what an earlier
// block left open: a quote that an odd run of backslashes escapes does
// neither, and an odd run before the block escapes its first byte (a quote,
// or the first of more backslashes, which then begin no run of their own).
struct string_quotes {
    std::uint64_t quotes;
    // An odd run of backslashes ends the block, which escapes the next one's
    // first byte should a string's body hold it.
    bool odd_run_at_end;
};

EXPRLEX_BULK_INLINE string_quotes quotes_of(const block_masks& m,
                                            const block_carry& carry) noexcept {
    std::uint64_t backslash = m.backslash;
    std::uint64_t escaped_first = 0;
    if (carry.open == block_carry::open_kind::string && carry.string.escape_next) {
        if ((backslash & 1) != 0) {
            backslash &= ~std::uint64_t{1};
        } else {
            escaped_first = 1;
        }
    }
    return {unescaped(m.quote, backslash) & ~escaped_first, odd_run_at_top(backslash)};
}

// The string that an earlier block left open closes at bit c.
EXPRLEX_BULK_INLINE void close_carried_string(const block_masks& m, unsigned c, block_regions& r,
                                              block_carry& carry) noexcept {
    r.closed_string = carry.start;
    r.closed_at = c;
    r.closed_escaped = carry.string.escaped || (m.backslash & below_bit(c)) != 0;
    carry.open = block_carry::open_kind::nothing;
}

// A string opens at bit o of the block at p and is open at its end; the
// backslashes of its body so far are body_backslashes.
EXPRLEX_BULK_INLINE void leave_string_open(const char* p, unsigned o,
                                           std::uint64_t body_backslashes, bool odd_run_at_end,
                                           block_carry& carry) noexcept {
    carry.open = block_carry::open_kind::string;
    carry.start = p + o;
    carry.string = {odd_run_at_end, body_backslashes != 0};
}

// The strings of a block with no comment opener outside the word taken
// before, by the parity of its quotes: each opens or closes one, so the
// parity up to a bit tells whether it is in a string, from its opening quote
// to the end of its body. False, with nothing done, when a quote taken as
// escaped lies outside every string: a backslash outside one is an error,
// and the quote after it opens a string, which only the scan in order sees.
EXPRLEX_BULK_INLINE bool strings_alone(const char* p, const block_masks& m, std::uint64_t openers,
                                       string_quotes q, block_regions& r,
                                       block_carry& carry) noexcept {
    const bool open_before = carry.open == block_carry::open_kind::string;
    const std::uint64_t in_string = prefix_xor(q.quotes) ^ (open_before ? all_bits : 0);
    if ((openers & ~m.quote) != 0 || (m.quote & ~q.quotes & ~in_string) != 0) {
        return false;
    }
    if (in_string == all_bits) {
        // Nothing but the body of a string, which may open on the first bit.
        carry.string = {q.odd_run_at_end,
                        (open_before && carry.string.escaped) || m.backslash != 0};
        if (!open_before) {
            carry.open = block_carry::open_kind::string;
            carry.start = p;
        }
        r.all_string = true;
        return true;
    }
    const std::uint64_t opening = q.quotes & in_string;
    std::uint64_t closing = q.quotes & ~in_string;
    r.inside |= in_string | closing;
    if (open_before) {
        close_carried_string(m, low_bit(closing), r, carry);
        closing &= closing - 1;
    }
    if ((in_string >> 63) != 0) {
        // The last string is open at the end of the block.
        const unsigned o = high_bit(opening);
        leave_string_open(p, o, m.backslash & from_bit(o), q.odd_run_at_end, carry);
        r.string_first = opening & below_bit(o);
    } else {
        r.string_first = opening;
    }
    r.string_last = closing;
    // A run of in_string is a string's quote and body; the bit after it is
    // its closing quote.
    r.escaped = after_runs_with(in_string, m.backslash) & closing;
    return true;
}

// Strings and comments in any order: each opener outside the ones before
// it, whose closer is found in the masks.
template <class Path>
EXPRLEX_BULK_INLINE void in_order(const char* p, const char* end, const block_masks& m,
                                  std::uint64_t openers, string_quotes q, block_regions& r,
                                  block_carry& carry) noexcept {
    unsigned from = 0;
    if (carry.open == block_carry::open_kind::string) {
        if (q.quotes == 0) {
            // Nothing but the string's body.
            carry.string = {q.odd_run_at_end, carry.string.escaped || m.backslash != 0};
            r.all_string = true;
            return;
        }
        const unsigned c = low_bit(q.quotes);
        r.inside |= bits_between(0, c);
        close_carried_string(m, c, r, carry);
        from = c + 1;
    }
    // The '/' of each "*/", when it lies in the block.
    const std::uint64_t closers = m.closer_star << 1;
    for (std::uint64_t next = from < 64 ? openers & from_bit(from) : 0; next != 0;) {
        const unsigned o = low_bit(next);
        // Which kind of opener, told apart by masks: they come in any order.
        const std::uint64_t quote = 0 - ((m.quote >> o) & 1);
        const std::uint64_t block = 0 - ((m.block_slash >> o) & 1);
        const std::uint64_t rest = after_bit(o);
        // A block comment's closer begins after its opener: its '/' is
        // three bytes on at the least.
        const std::uint64_t close = (q.quotes & rest & quote) |
                                    ((o <= 60 ? closers & from_bit(o + 3) : 0) & block) |
                                    (m.line_feed & rest & ~quote & ~block);
        if (close == 0) {
            // Open at the end of the block.
            r.inside |= from_bit(o);
            if (quote != 0) {
                leave_string_open(p, o, m.backslash & rest, q.odd_run_at_end, carry);
            } else {
                leave_comment_open<Path>(p, end,
                                         block != 0 ? comment_kind::block : comment_kind::line, o,
                                         m.closer_star, r, carry);
            }
            return;
        }
        const unsigned c = low_bit(close);
        const std::uint64_t span = bits_between(o, c);
        r.inside |= span;
        r.string_first |= (std::uint64_t{1} << o) & quote;
        r.string_last |= (std::uint64_t{1} << c) & quote;
        r.escaped |=
            (std::uint64_t{1} << c) & quote & (0 - std::uint64_t{(m.backslash & span) != 0});
        // A line comment's line feed is no part of the comment's token.
        r.comment_first |= (std::uint64_t{1} << o) & ~quote;
        r.comment_last |= (std::uint64_t{1} << (c - (~quote & ~block & 1))) & ~quote;
        next = openers & after_bit(c);
    }
}

// The strings and comments of the block at p, in a text that ends at end.
// carry holds what the blocks before left open, a string or nothing, since a
// block never begins inside a comment; it is left holding what this block
// leaves open. taken marks the bytes of a word that an earlier block left
// open, where no string or comment can open. Path finds comment closers.
template <class Path>
EXPRLEX_BULK_INLINE block_regions find_regions(const char* p, const char* end, const block_masks& m,
                                               block_carry& carry, std::uint64_t taken) noexcept {
    block_regions r;
    r.inside = taken;
    const std::uint64_t openers = (m.quote | m.hash | m.comment_slash) & ~taken;
    const bool open_before = carry.open == block_carry::open_kind::string;
    if (openers == 0 && !open_before) {
        return r;
    }
    if (m.quote == 0 && !open_before && comments_alone<Path>(p, end, m, r, carry)) {
        return r;
    }
    const string_quotes q = quotes_of(m, carry);
    if (!strings_alone(p, m, openers, q, r, carry)) {
        in_order<Path>(p, end, m, openers, q, r, carry);
    }
    return r;
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/symbols.hpp

// Symbols: a letter, then letters, digits and '_'.

namespace exprlex {
namespace detail {

// Called only on a letter, with only letters, digits and '_' after it up to
// from, which the scan takes on from.
inline batch_entry read_symbol(cursor& c, const char* from) noexcept {
    const char* start = c.p;
    c.p =
        skip_run(from, c.end, name_run8, [](char ch) { return chars::is_alnum(ch) || ch == '_'; });
    return batch_entry::of(start, static_cast<std::size_t>(c.p - start), token_kind::symbol);
}

// Called only on a letter.
inline batch_entry read_symbol(cursor& c) noexcept {
    return read_symbol(c, c.p + 1);
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scan/step.hpp

// One step of the plain path: blanks and comments skipped, then the scanner
// of the character under the cursor, in the order of the rules.

namespace exprlex {
namespace detail {

// Called only with c.p on a character that is no blank and opens no comment:
// scans the token there into e and leaves c after it.
inline void read_language_token(cursor& c, batch_entry& e) noexcept {
    const char ch = *c.p;
    if (chars::is_operator_start(ch)) {
        e = read_operator(c);
    } else if (chars::is_alpha(ch)) {
        e = read_symbol(c);
    } else if (chars::is_decimal(ch) || ch == '.') {
        e = read_number(c);
    } else if (ch == '\'') {
        e = read_quoted(c);
    } else {
        // No scanner claims the character. The token shows it with the one
        // after it, when there is one, and scanning goes on at that one.
        const char* p = c.p;
        e = batch_entry::of(p, c.at_end(p + 1) ? 1u : 2u, token_kind::error);
        c.p = p + 1;
    }
}

// Scans at most one token into e and leaves c after it; false when only
// blanks and comments were left.
inline bool read_token(cursor& c, batch_entry& e) noexcept {
    skip_blanks(c);
    if (c.at_end()) {
        return false;
    }
    // Only '#' and '/' can open a comment.
    if (*c.p == '#' || *c.p == '/') {
        skip_comments(c);
        if (c.at_end()) {
            return false;
        }
    }
    read_language_token(c, e);
    return true;
}

// The option bits of scan_options, as the template arguments of the paths.
constexpr unsigned with_comments = static_cast<unsigned>(scan_options::comments);
constexpr unsigned with_blanks = static_cast<unsigned>(scan_options::blanks);

// As read_token, with comments and runs of blanks handed out as tokens of
// their own where Options asks for them, and skipped one by one where not.
template <unsigned Options>
inline bool read_token(cursor& c, batch_entry& e) noexcept {
    if constexpr (Options == 0) {
        return read_token(c, e);
    } else {
        for (;;) {
            if (c.at_end()) {
                return false;
            }
            const char ch = *c.p;
            if (chars::is_blank(ch)) {
                const batch_entry run = read_blanks(c);
                if constexpr ((Options & with_blanks) != 0) {
                    e = run;
                    return true;
                }
                continue;
            }
            if (ch == '#' || ch == '/') {
                if (const char* start = read_comment(c)) {
                    if constexpr ((Options & with_comments) != 0) {
                        e = batch_entry::of(start, static_cast<std::size_t>(c.p - start),
                                            token_kind::comment);
                        return true;
                    }
                    continue;
                }
            }
            read_language_token(c, e);
            return true;
        }
    }
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/bulk/tokens.hpp

// Stage 3 of the bulk path: the names, numbers and operators of a block, as
// one mask of the first and one of the last byte of every token, outside the
// strings and comments of stage 2. Where the masks do not settle a token,
// the block's tokens stop before it and a plain scanner takes it.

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

// ---- exprlex/bulk/walk.hpp

// Stage 4 of the bulk path: the walk from a block's token masks to batch
// entries, one bit of each mask per token, with no branch on what the token
// is: its kind comes from a table by its first byte, and the few pairs and
// escaped strings are mended afterwards.

namespace exprlex {
namespace detail {

// What the walk needs to know of a token from its first byte.
struct start_info {
    // The info word of the token's entry, less the distance from its first
    // to its last byte: the kind, and the length that distance leaves out:
    // 1, but -1 for a string, which leaves both quotes out, and 2 for an
    // error, whose view takes the byte after it too. A string is at least
    // two bytes, so the sum never borrows from the kind.
    std::uint64_t info = 0;
    // 1 for a quote: the view is the body, from the byte after it.
    std::uint64_t inner = 0;
};

// A key of the low bits of both bytes of a pair, which differs for each of
// the eight pairs.
constexpr unsigned pair_key(char c0, char c1) noexcept {
    return (static_cast<unsigned char>(c0) & 7u) | ((static_cast<unsigned char>(c1) & 3u) << 3);
}

struct walk_tables {
    start_info start[256];
    // The info word of each pair, by its key.
    std::uint64_t pairs[32];

    constexpr walk_tables() noexcept : start(), pairs() {
        for (unsigned c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            start_info& s = start[c];
            if (chars::is_alpha(ch)) {
                s.info = batch_entry::info_of(token_kind::symbol, 1);
            } else if (chars::is_decimal(ch) || ch == '.') {
                s.info = batch_entry::info_of(token_kind::number, 1);
            } else if (ch == '\'') {
                s.info = batch_entry::info_of(token_kind::string, 0) - 1;
                s.inner = 1;
            } else if (chars::is_operator_start(ch)) {
                s.info = batch_entry::info_of(operator_kind(ch), 1);
            } else {
                s.info = batch_entry::info_of(token_kind::error, 2);
            }
        }
        // Every pair of operator characters that pair_kind knows.
        for (unsigned c0 = 0; c0 < 128; ++c0) {
            for (unsigned c1 = 0; c1 < 128; ++c1) {
                const token_kind kind = pair_kind(static_cast<char>(c0), static_cast<char>(c1));
                if (kind != token_kind::none) {
                    pairs[pair_key(static_cast<char>(c0), static_cast<char>(c1))] =
                        batch_entry::info_of(kind, 2);
                }
            }
        }
    }
};

inline constexpr walk_tables walk_table{};

// The start table of a walk that hands out comments and blanks too: a blank
// begins a run of blanks and '#' a comment; a comment that begins with '/'
// is mended afterwards.
struct trivia_start_table {
    start_info start[256];

    constexpr trivia_start_table() noexcept : start() {
        for (unsigned c = 0; c < 256; ++c) {
            start[c] = walk_table.start[c];
            if (chars::is_blank(static_cast<char>(c))) {
                start[c].info = batch_entry::info_of(token_kind::blank, 1);
            }
        }
        start[static_cast<unsigned char>('#')].info = batch_entry::info_of(token_kind::comment, 1);
    }
};

inline constexpr trivia_start_table trivia_table{};

// The start table of a walk that hands out comments and blanks, where each
// token ends just before the next begins: the info words less one, as the
// distance taken is to the next token's first byte, and apart from them
// where each view begins, so that each is one load by the byte.
struct abutting_start_table {
    std::uint64_t info[256];
    std::uint64_t inner[256];

    constexpr abutting_start_table() noexcept : info(), inner() {
        for (unsigned c = 0; c < 256; ++c) {
            info[c] = trivia_table.start[c].info - 1;
            inner[c] = trivia_table.start[c].inner;
        }
    }
};

inline constexpr abutting_start_table abutting_table{};

// The tokens a walk with both options takes at a time: eight, as its blocks
// hold twice the tokens, so that the loop's end is mispredicted less often.
constexpr unsigned abutting_group = 8;

// The keys of the pairs differ, so that the table holds each.
constexpr bool pair_keys_differ() noexcept {
    unsigned seen = 0;
    unsigned pairs = 0;
    for (unsigned c0 = 0; c0 < 128; ++c0) {
        for (unsigned c1 = 0; c1 < 128; ++c1) {
            if (pair_kind(static_cast<char>(c0), static_cast<char>(c1)) != token_kind::none) {
                seen |= 1u << pair_key(static_cast<char>(c0), static_cast<char>(c1));
                ++pairs;
            }
        }
    }
    unsigned keys = 0;
    for (; seen != 0; seen &= seen - 1) {
        ++keys;
    }
    return keys == pairs;
}
static_assert(pair_keys_differ(), "two pairs share a key of the walk's table");

#ifdef EXPRLEX_AVX2_BLOCKS
// Called only with first and last from a block's masks with both comments and
// blanks as tokens, count their tokens, and room at out for count entries
// and seven more; the walk's first part, by tzcnt. There the block's tokens
// abut from the first to the last, so that each ends where the next begins
// and only the last one's end is taken from the last mask: one bit a token.
// The end of a last token at bit 63 is 64, no bit at all.
EXPRLEX_BULK_INLINE void walk_abutting(const char* p, std::uint64_t first, std::uint64_t last,
                                       unsigned count, batch_entry* out,
                                       std::uintptr_t shift) noexcept {
    std::uint64_t bounds = first | ((std::uint64_t{1} << high_bit(last | 1)) << 1);
    std::uint64_t i = low_bit_or_64(bounds);
    bounds &= bounds - 1;
    for (batch_entry* e = out; e < out + count; e += abutting_group) {
        for (unsigned k = 0; k < abutting_group; ++k) {
            // low_bit_or_64 as a full word, which a pointer adds with no extension.
            std::uint64_t next;
            __asm__("{xorl %k0, %k0|xor %k0, %k0}\n\t{tzcntq %1, %0|tzcnt %0, %1}"
                    : "=&r"(next)
                    : "r"(bounds)
                    : "cc");
            bounds &= bounds - 1;
            // Written so that the byte's two loads each add to a sum in place.
            const char* const at = p + i;
            const unsigned byte = static_cast<unsigned char>(*at);
            std::uint64_t info = next - i;
            info += abutting_table.info[byte];
            e[k].first = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) +
                                                       shift + abutting_table.inner[byte]);
            e[k].info = info;
            i = next;
        }
    }
}
#endif

// The tokens of a block at p, from its masks, into out, each entry pointing
// shift bytes on from the byte it was read from (the text's own, for a
// block read from a copy); returns where the next entry goes. Path says
// whether the walk may take bits with tzcnt; Options, whether comments and
// blanks are among the tokens.
template <class Path, unsigned Options = 0>
EXPRLEX_BULK_INLINE batch_entry* walk(const char* p, const block_tokens& t, batch_entry* out,
                                      std::uintptr_t shift = 0) noexcept {
    batch_entry* const block_first = out;
    // Four tokens at a time, so that the loop's end is mispredicted at most
    // once in four tokens: past the last token the masks are empty, their
    // lowest bit is taken as the last one of the block (with tzcnt, as the
    // byte after it, which the block's reach takes in), and the entries so
    // written are never handed out.
    const unsigned count = bit_count(t.first);
    std::uint64_t first = t.first;
    std::uint64_t last = t.last;
    // Where the entries point, once for the block rather than once a token.
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(p) + shift;
#ifdef EXPRLEX_AVX2_BLOCKS
    if constexpr (Path::has_tzcnt && Options == (with_comments | with_blanks)) {
        walk_abutting(p, first, last, count, out, shift);
    } else
#endif
        for (batch_entry* e = out; e < out + count; e += 4) {
            for (unsigned k = 0; k < 4; ++k) {
                unsigned i = 0;
                unsigned j = 0;
#ifdef EXPRLEX_AVX2_BLOCKS
                if constexpr (Path::has_tzcnt) {
                    i = low_bit_or_64(first);
                    j = low_bit_or_64(last);
                } else
#endif
                {
                    i = low_bit(first | top_bit);
                    j = low_bit(last | top_bit);
                }
                first &= first - 1;
                last &= last - 1;
                const unsigned byte = static_cast<unsigned char>(p[i]);
                const start_info& s =
                    Options == 0 ? walk_table.start[byte] : trivia_table.start[byte];
                e[k].first = reinterpret_cast<const char*>(to + i + s.inner);
                e[k].info = s.info + (j - i);
            }
        }
    out += count;
    // Pairs and strings with escapes are few: their tokens are mended
    // afterwards, found by counting the tokens before them. Many texts have
    // blocks with no pair in them, one after the other. Of those that have,
    // the first three pairs go without a branch: when there are fewer, the
    // slots left over write the entry just past the block's tokens, which
    // is never handed out as it stands.
    std::uint64_t pairs = t.pairs & t.first;
    if (pairs != 0) {
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned i = low_bit(pairs | top_bit);
            batch_entry& e =
                *choose(pairs != 0, block_first + bit_count(t.first & below_bit(i)), out);
            e.info = walk_table.pairs[pair_key(p[i], p[i + 1])];
            pairs &= pairs - 1;
        }
        for (; pairs != 0; pairs &= pairs - 1) {
            const unsigned i = low_bit(pairs);
            block_first[bit_count(t.first & below_bit(i))].info =
                walk_table.pairs[pair_key(p[i], p[i + 1])];
        }
    }
    if constexpr (Options != 0) {
        // The kind of a '/' that opens a comment, its length kept. As with
        // the pairs, the first two go without a branch, the slots left over
        // mending the entry past the block's tokens.
        const auto as_comment = [](batch_entry& e) {
            e.info =
                (e.info & batch_entry::length_mask) | batch_entry::info_of(token_kind::comment, 0);
        };
        std::uint64_t slashes = t.comments;
        if (slashes != 0) {
            for (unsigned k = 0; k < 2; ++k) {
                const unsigned i = low_bit(slashes | top_bit);
                as_comment(
                    *choose(slashes != 0, block_first + bit_count(t.first & below_bit(i)), out));
                slashes &= slashes - 1;
            }
            for (; slashes != 0; slashes &= slashes - 1) {
                as_comment(block_first[bit_count(t.first & below_bit(low_bit(slashes)))]);
            }
        }
    }
    for (std::uint64_t escaped = t.escaped & t.last; escaped != 0; escaped &= escaped - 1) {
        block_first[bit_count(t.last & below_bit(low_bit(escaped)))].info |=
            std::uint64_t{1} << batch_entry::escaped_bit;
    }
    return out;
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/bulk/read_blocks.hpp

// The bulk path: the tokens of a text 64 bytes at a time, each block taken
// through the four stages in turn (classes, strings and comments, token
// masks, the walk into batch entries), and what one block leaves open
// carried into the next; the last bytes of a text, fewer than a block's
// reach, from a copy with blanks after it, and a text of half a block or
// less as that one block alone. The plain scanners take every token the
// masks do not settle.

namespace exprlex {
namespace detail {

// The entries a block may need: 64 tokens at most, one more that closes
// from before it, three more that its walk writes past them, and one for a
// step after it.
constexpr std::ptrdiff_t block_entries = 69;

// The same with comments and blanks as tokens, whose walk may write up to
// seven entries past the block's tokens.
template <unsigned Options>
constexpr std::ptrdiff_t block_entries_with = Options == 0 ? block_entries : block_entries + 4;

// Called only with c.p where the bulk path stopped, inside what carry holds
// open: a comment, or a token that goes on into the text's last bytes,
// which the plain scanners take on from c.p, not from its start again. With
// no room in the batch for it, the next fill scans the token again from its
// start. Kept out of the bulk loop, which runs as fast without it.
// A comment that Options asks for becomes a token.
template <unsigned Options = 0>
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline batch_entry*
finish_open(const block_carry& carry, cursor& c, batch_entry* out, bool room) noexcept {
    const char* p = c.p;
    if (carry.open == block_carry::open_kind::comment) {
        if constexpr (Options == 0) {
            c.p = finish_open_comment(p, c.end, carry.comment);
        } else {
            c.p = open_comment_end(p, c.end, carry.comment);
            if constexpr ((Options & with_comments) != 0) {
                if (!room) {
                    c.p = carry.start;
                    return out;
                }
                *out = batch_entry::of(carry.start, static_cast<std::size_t>(c.p - carry.start),
                                       token_kind::comment);
                return out + 1;
            }
        }
        return out;
    }
    c.p = carry.start;
    if (!room) {
        return out;
    }
    if (carry.open == block_carry::open_kind::string) {
        // Past the byte that an odd run of backslashes escapes.
        *out = read_quoted(c, carry.string.escape_next ? p + 1 : p, carry.string.escaped);
    } else if (carry.open == block_carry::open_kind::name) {
        *out = read_symbol(c, p);
    } else {
        *out = read_number(c, p);
    }
    return out + 1;
}

// An entry made from a copy of the text's bytes moved to the text's own.
EXPRLEX_BULK_INLINE void moved(batch_entry& e, std::uintptr_t shift) noexcept {
    e.first = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(e.first) + shift);
}

// Called only with p before end in a copy of a text's last bytes that
// blanks follow as far as a block from p reads, and p between tokens, or
// inside the word or string that carry holds open. Scans the block at p into
// out, as the loop of read_blocks does, each entry moved by shift to point
// into the text, leaving p where the next block begins; returns where the
// next entry goes; classes are the block's masks. That loop has these steps
// of its own: through this function its code took a few percent more
// instructions.
template <class Path>
EXPRLEX_BULK_INLINE batch_entry* read_copied_block(const char*& p, const char* end,
                                                   block_carry& carry, batch_entry* out,
                                                   std::uintptr_t shift,
                                                   const block_masks& classes) noexcept {
    block_masks m = classes;
    if (end - p <= static_cast<std::ptrdiff_t>(block_size)) {
        // A '#' that is the text's last byte opens no comment: it is an error.
        m.hash &= ~(std::uint64_t{1} << (end - p - 1));
    }
    const word_continued w = continue_word(m, carry);
    if (w.plain != nullptr) {
        // A word from an earlier block that the masks do not settle.
        cursor from{w.plain, end};
        if (read_token(from, *out)) {
            moved(*out++, shift);
        }
        p = from.p;
        return out;
    }
    if (w.whole) {
        p += block_size;
        return out;
    }
    if (w.closed != nullptr) {
        *out = batch_entry::of(w.closed, static_cast<std::size_t>(p + w.end - w.closed), w.kind);
        moved(*out++, shift);
    }
    const block_regions r = find_regions<Path>(p, end, m, carry, w.run);
    if (r.closed_string != nullptr) {
        const char* body = r.closed_string + 1;
        *out = batch_entry::of(body, static_cast<std::size_t>(p + r.closed_at - body),
                               token_kind::string, r.closed_escaped);
        moved(*out++, shift);
    }
    if (r.all_string) {
        p += block_size;
        return out;
    }
    const block_tokens t = find_tokens(p, m, r, w, carry);
    out = walk<Path>(p, t, out, shift);
    p += t.advance;
    if (t.step == block_step::next_block) {
        return out;
    }
    // A token that the masks leave, scanned from where they stopped.
    cursor at{p, end};
    if (t.step == block_step::name) {
        *out = read_symbol(at);
    } else if (t.step == block_step::number) {
        *out = read_number(at);
    } else if (!read_token(at, *out)) {
        p = at.p;
        return out;
    }
    moved(*out++, shift);
    p = at.p;
    return out;
}

// Called only with the entries from first to out scanned from a copy of
// the n bytes at text with blanks after it: an error at the last of them,
// whose entry took the blank after it too, shows that byte alone.
EXPRLEX_BULK_INLINE void end_last_error(const batch_entry* first, batch_entry* out,
                                        const char* text, std::size_t n) noexcept {
    if (out != first) {
        batch_entry& last = out[-1];
        const std::size_t past = static_cast<std::size_t>(last.first - text) + last.length();
        if (past > n) {
            last.info -= past - n;
        }
    }
}

// The last bytes of a text, copied, and blanks after them as far as a block
// from any of them reads: a blank ends every token and opens nothing.
constexpr std::size_t tail_copy_size = 2 * block_size + 16;

// Called only with c.p between tokens, fewer than block_reach characters
// left from it, and out not past room. Scans them block by block, as
// read_blocks does, from a copy with blanks after it, so that no byte past
// the text is read, while the batch has room up to room; returns where the
// next entry goes. The blanks change nothing but what the copy's end
// changes for the plain scanner: a last '#' opens no comment, an error at
// the last byte shows it alone, and a string left open is read to the end.
template <class Path>
EXPRLEX_BULK_INLINE batch_entry* read_tail(cursor& c, batch_entry* out,
                                           const batch_entry* room) noexcept {
    const std::size_t n = static_cast<std::size_t>(c.end - c.p);
    if (n == 0) {
        return out;
    }
    alignas(64) char copy[tail_copy_size];
    std::memset(copy, ' ', tail_copy_size);
    const char* const end = copy + n;
    const char* q = copy;
    batch_entry* const first = out;
    const std::uintptr_t shift =
        reinterpret_cast<std::uintptr_t>(c.p) - reinterpret_cast<std::uintptr_t>(copy);
    block_carry carry;
    Path::store_tail(copy, c.p, n);
    // Where the text ends in the lower half, the classes of the blanks after
    // it are known without looking.
    block_masks m = n <= 32 ? Path::classify_stored_half(copy) : Path::classify_stored(copy);
    for (;;) {
        out = read_copied_block<Path>(q, end, carry, out, shift, m);
        if (q >= end || out > room) {
            break;
        }
        // A block from where a token that the masks left ended.
        m = Path::classify(q);
    }
    // Blanks close no string, nor a comment, which runs to the end; a word
    // goes on into them only from a last byte that ends a whole block.
    if (carry.open != block_carry::open_kind::nothing) {
        cursor at{carry.start, end};
        if (carry.open != block_carry::open_kind::comment) {
            *out = carry.open == block_carry::open_kind::string ? read_quoted(at)
                   : carry.open == block_carry::open_kind::name ? read_symbol(at)
                                                                : read_number(at);
            moved(*out++, shift);
        }
        q = end;
    }
    end_last_error(first, out, c.p, n);
    c.p = q < end ? c.p + (q - copy) : c.end;
    return out;
}

// The most bytes a text may have left for read_short: as many as the lower
// half of a block, whose upper half is then known to be blanks.
constexpr std::ptrdiff_t short_text = block_size / 2;

// Called only with c.p between tokens, 1 to short_text characters left from
// it, and room at out for a block's entries. Scans them as one block from a
// copy with blanks after it, as read_tail does, when nothing in them needs
// more: no comment, no string left open, no word that the masks leave to a
// plain scanner; returns where the next entry goes, or null, having changed
// nothing but entries from out on, when read_tail must take them. It keeps
// none of the loop's carry, so that a short text pays for one block alone.
template <class Path>
EXPRLEX_BULK_INLINE batch_entry* read_short(cursor& c, batch_entry* out) noexcept {
    const std::size_t n = static_cast<std::size_t>(c.end - c.p);
    // The half block, and blanks as far as a block from it and the walk's
    // byte past the block read.
    alignas(64) char copy[short_text + block_size];
    std::memset(copy, ' ', sizeof copy);
    const block_masks m = Path::store_short(copy, c.p, n);
    if ((m.hash | m.comment_slash) != 0) {
        return nullptr;
    }
    block_carry carry;
    const block_regions r = find_regions<Path>(copy, copy + n, m, carry, 0);
    const block_tokens t = find_tokens(copy, m, r, word_continued{}, carry);
    // A string left open, or a word the masks leave to a plain scanner.
    if (t.step != block_step::next_block || carry.open != block_carry::open_kind::nothing) {
        return nullptr;
    }
    batch_entry* const first = out;
    out =
        walk<Path>(copy, t, out,
                   reinterpret_cast<std::uintptr_t>(c.p) - reinterpret_cast<std::uintptr_t>(copy));
    end_last_error(first, out, c.p, n);
    c.p = c.end;
    return out;
}

// Called only with c.p between tokens. Scans block by block into the batch
// from out while the batch has room, up to batch_end, for a block's tokens,
// the last bytes through read_tail; returns where the next entry goes.
// Options asks for comments and runs of blanks as tokens too, and then the
// plain scanners take the last bytes.
template <class Path, unsigned Options = 0>
EXPRLEX_BULK_INLINE batch_entry* read_blocks(cursor& c, batch_entry* out,
                                             const batch_entry* batch_end) noexcept {
    const char* p = c.p;
    const batch_entry* const room = batch_end - block_entries_with<Options>;
    block_carry carry;
    // A run of blanks that reached the end of the block before, as a token.
    const char* open_blanks = nullptr;
    while (out <= room && c.end - p >= block_reach) {
        const block_masks m = Path::classify(p);
        std::uint64_t blanks_before = 0;
        if constexpr ((Options & with_blanks) != 0) {
            if (open_blanks != nullptr) {
                blanks_before = runs_from(m.blank, 1);
                if (blanks_before == all_bits) {
                    p += block_size;
                    continue;
                }
                const unsigned end = low_bit(~blanks_before);
                *out++ =
                    batch_entry::of(open_blanks, static_cast<std::size_t>(p + end - open_blanks),
                                    token_kind::blank);
                open_blanks = nullptr;
            }
        }
        const word_continued w = continue_word(m, carry);
        if (w.plain != nullptr) {
            // A word from an earlier block that the masks do not settle.
            cursor from{w.plain, c.end};
            if (read_token<Options>(from, *out)) {
                ++out;
            }
            p = from.p;
            continue;
        }
        if (w.whole) {
            p += block_size;
            continue;
        }
        if (w.closed != nullptr) {
            *out++ =
                batch_entry::of(w.closed, static_cast<std::size_t>(p + w.end - w.closed), w.kind);
        }
        block_regions r = find_regions<Path>(p, c.end, m, carry, w.run);
        if constexpr ((Options & with_blanks) != 0) {
            // Handed out already.
            r.inside |= blanks_before;
        }
        if (r.closed_string != nullptr) {
            const char* body = r.closed_string + 1;
            *out++ = batch_entry::of(body, static_cast<std::size_t>(p + r.closed_at - body),
                                     token_kind::string, r.closed_escaped);
        }
        if (r.all_string) {
            p += block_size;
            continue;
        }
        const block_tokens t = find_tokens<Options>(p, m, r, w, carry);
        out = walk<Path, Options>(p, t, out);
        if constexpr (Options != 0) {
            if (r.open_comment_end != nullptr && t.limit == 64) {
                // A comment that goes on past the block and closes within reach:
                // the scan goes on at its end, a line comment's line feed.
                if constexpr ((Options & with_comments) != 0) {
                    *out++ = batch_entry::of(
                        r.open_comment,
                        static_cast<std::size_t>(r.open_comment_end - r.open_comment),
                        token_kind::comment);
                }
                p = r.open_comment_end;
                continue;
            }
        }
        if constexpr ((Options & with_blanks) != 0) {
            if (t.open_blanks < 64) {
                open_blanks = p + t.open_blanks;
            }
        }
        p += t.advance;
        if (t.step == block_step::next_block) {
            continue;
        }
        // A token that the masks leave, scanned from where they stopped.
        cursor at{p, c.end};
        if (t.step == block_step::name) {
            *out++ = read_symbol(at);
        } else if (t.step == block_step::number) {
            *out++ = read_number(at);
        } else if (read_token<Options>(at, *out)) {
            ++out;
        }
        p = at.p;
    }
    c.p = p;
    if constexpr ((Options & with_blanks) != 0) {
        if (open_blanks != nullptr) {
            // The run's end, by the plain scanner; with no room for it, the
            // next fill scans it again from its start.
            cursor at{open_blanks, c.end};
            if (out < batch_end) {
                *out++ = read_blanks(at);
            }
            c.p = at.p;
        }
    }
    if (carry.open != block_carry::open_kind::nothing) {
        out = finish_open<Options>(carry, c, out, out <= room);
    }
    if constexpr (Options == 0) {
        if (out <= room && c.end - c.p < block_reach) {
            out = read_tail<Path>(c, out, room);
        }
    } else if (c.end - c.p < block_reach) {
        // The last bytes, one token at a time.
        while (out < batch_end && !c.at_end() && read_token<Options>(c, *out)) {
            ++out;
        }
    }
    return out;
}

// Called only with p between tokens: what Blocks, a read_blocks of the same
// path, leaves from p, but for a text of short_text characters or fewer,
// which read_short takes as one block where it can.
template <class Path, cursor_reader Blocks>
EXPRLEX_BULK_INLINE filled read_bulk(const char* p, const char* end, batch_entry* out,
                                     const batch_entry* batch_end) noexcept {
    cursor c{p, end};
    if (end - p <= short_text && !c.at_end() && out <= batch_end - block_entries) {
        if (batch_entry* const e = read_short<Path>(c, out)) {
            return {e, c.p};
        }
    }
    out = Blocks(c, out, batch_end);
    return {out, c.p};
}

}  // namespace detail
}  // namespace exprlex

// ---- exprlex/scanner.cpp

namespace exprlex {

namespace scanner_local {

using detail::batch_entry;
using detail::cursor;

// Every kind a token can have fits in the seven bits an entry keeps for it:
// the operators' kinds are their own codes, all below 128, and greater is the
// largest of the named kinds.
constexpr bool kinds_fit_entries() noexcept {
    constexpr std::uint64_t kinds = std::uint64_t{1} << (64 - batch_entry::kind_shift);
    for (unsigned c = 0; c < 256; ++c) {
        if (static_cast<std::uint64_t>(operator_kind(static_cast<char>(c))) >= kinds) {
            return false;
        }
    }
    return static_cast<std::uint64_t>(token_kind::greater) < kinds &&
           static_cast<std::uint64_t>(token_kind::blank) < kinds;
}
static_assert(kinds_fit_entries(), "a token kind does not fit in a batch entry");

// The loop over blocks of each classifier, and its bulk path, each compiled
// for its instruction set: the loop in a function of its own, so that a
// short text pays for neither its frame nor its registers (which took a
// fifth of the instructions of one).
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline batch_entry*
read_blocks_portable(cursor& c, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_blocks<detail::portable_path>(c, out, batch_end);
}
inline detail::filled read_bulk_portable(const char* p, const char* end, batch_entry* out,
                                         const batch_entry* batch_end) noexcept {
    return detail::read_bulk<detail::portable_path, read_blocks_portable>(p, end, out, batch_end);
}
#ifdef EXPRLEX_SSE2_BLOCKS
// Each on a cache line of its own: where the linker would put them, the
// alignment of their loops, and so their speed, changed by a few percent with
// unrelated code elsewhere.
__attribute__((aligned(64), noinline)) inline batch_entry* read_blocks_sse2(
    cursor& c, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_blocks<detail::sse2_path>(c, out, batch_end);
}
__attribute__((aligned(64))) inline detail::filled read_bulk_sse2(const char* p, const char* end,
                                                           batch_entry* out,
                                                           const batch_entry* batch_end) noexcept {
    return detail::read_bulk<detail::sse2_path, read_blocks_sse2>(p, end, out, batch_end);
}
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
// Every processor with AVX2 has these bit instructions too.
__attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64), noinline)) inline batch_entry*
read_blocks_avx2(cursor& c, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_blocks<detail::avx2_path>(c, out, batch_end);
}
__attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64))) inline detail::filled read_bulk_avx2(
    const char* p, const char* end, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_bulk<detail::avx2_path, read_blocks_avx2>(p, end, out, batch_end);
}
#endif

// Each path again for every choice of comments and blanks as tokens, by the
// option bits, 1 to 3; entry 0 is the path without them.
template <template <unsigned> class Reader>
inline constexpr detail::bulk_reader readers_by_options[4] = {Reader<0>::read, Reader<1>::read,
                                                              Reader<2>::read, Reader<3>::read};

template <unsigned Options>
struct plain_reader {
    static detail::filled read(const char* p, const char* end, batch_entry* out,
                               const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        while (out < batch_end && !c.at_end() && detail::read_token<Options>(c, *out)) {
            ++out;
        }
        return {out, c.p};
    }
};

// The plain path, one token at a time, as a reader of its own so that a
// fill of the batch by the bulk path saves no registers for it.
inline constexpr detail::bulk_reader read_plain = plain_reader<0>::read;

// The reader a scanner fills its batch with: the plain one where its path
// has no bulk reader.
inline detail::bulk_reader reader_or_plain(detail::bulk_reader reader) noexcept {
    return reader != nullptr ? reader : read_plain;
}

template <unsigned Options>
struct portable_reader {
    static detail::filled read(const char* p, const char* end, batch_entry* out,
                               const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        out = detail::read_blocks<detail::portable_path, Options>(c, out, batch_end);
        return {out, c.p};
    }
};

#ifdef EXPRLEX_SSE2_BLOCKS
template <unsigned Options>
struct sse2_reader {
    __attribute__((aligned(64))) static detail::filled read(const char* p, const char* end,
                                                            batch_entry* out,
                                                            const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        out = detail::read_blocks<detail::sse2_path, Options>(c, out, batch_end);
        return {out, c.p};
    }
};
#endif

#ifdef EXPRLEX_AVX2_BLOCKS
template <unsigned Options>
struct avx2_reader {
    __attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64))) static detail::filled read(
        const char* p, const char* end, batch_entry* out, const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        out = detail::read_blocks<detail::avx2_path, Options>(c, out, batch_end);
        return {out, c.p};
    }
};
#endif

inline detail::bulk_reader reader_for(detail::scan_path path) noexcept {
    switch (path) {
        case detail::scan_path::plain: return nullptr;
        case detail::scan_path::blocks: return read_bulk_portable;
        case detail::scan_path::sse2:
#ifdef EXPRLEX_SSE2_BLOCKS
            return read_bulk_sse2;
#else
            return nullptr;
#endif
        case detail::scan_path::avx2:
#ifdef EXPRLEX_AVX2_BLOCKS
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")
                       ? read_bulk_avx2
                       : nullptr;
#else
            return nullptr;
#endif
    }
    return nullptr;
}

// The reader of a path for the option bits, 1 to 3, given its reader
// without them: the plain path's for the plain path and for a path the
// machine cannot take, whose reader is null.
inline detail::bulk_reader reader_with_options(detail::scan_path path, unsigned options,
                                               detail::bulk_reader without) noexcept {
    if (without != nullptr) {
        switch (path) {
            case detail::scan_path::plain: break;
            case detail::scan_path::blocks: return readers_by_options<portable_reader>[options];
            case detail::scan_path::sse2:
#ifdef EXPRLEX_SSE2_BLOCKS
                return readers_by_options<sse2_reader>[options];
#else
                break;
#endif
            case detail::scan_path::avx2:
#ifdef EXPRLEX_AVX2_BLOCKS
                return readers_by_options<avx2_reader>[options];
#else
                break;
#endif
        }
    }
    return readers_by_options<plain_reader>[options];
}

// The fastest path this machine supports: AVX2 or SSE2 where the build has
// them, else the portable bulk path, which beats the plain one on every
// corpus where it was measured (natively on x86-64, in WebAssembly without
// its SIMD, and on ARM64 under emulation). A path for another instruction
// set (NEON on ARM64) would be tried here, before the portable one.
inline detail::scan_path best_path() noexcept {
    if (reader_for(detail::scan_path::avx2) != nullptr) {
        return detail::scan_path::avx2;
    }
    if (reader_for(detail::scan_path::sse2) != nullptr) {
        return detail::scan_path::sse2;
    }
    return detail::scan_path::blocks;
}

// The path new scanners take, chosen on first use.
inline std::atomic<detail::scan_path>& chosen_path() noexcept {
    static std::atomic<detail::scan_path> path{best_path()};
    return path;
}

detail::filled read_first(const char* p, const char* end, batch_entry* out,
                          const batch_entry* batch_end) noexcept;

// The reader of that path, so that a new scanner finds it with one load and
// no guard of a static's initialisation: until a scanner first fills its
// batch it is read_first, which puts the path's own reader in its place.
inline std::atomic<detail::bulk_reader> chosen_reader{read_first};

// Called only by a scanner made before the reader of the path was chosen.
inline detail::filled read_first(const char* p, const char* end, batch_entry* out,
                                 const batch_entry* batch_end) noexcept {
    detail::bulk_reader reader = chosen_reader.load(std::memory_order_relaxed);
    if (reader == read_first) {
        // Where set_scan_path comes first, its reader stays, and is taken.
        chosen_reader.compare_exchange_strong(reader, reader_for(chosen_path().load()),
                                              std::memory_order_relaxed);
        reader = chosen_reader.load(std::memory_order_relaxed);
    }
    return reader_or_plain(reader)(p, end, out, batch_end);
}

}  // namespace scanner_local
using namespace scanner_local;

namespace detail {

inline bool path_supported(scan_path path) noexcept {
    return path == scan_path::plain || reader_for(path) != nullptr;
}

inline scan_path default_scan_path() noexcept {
    return chosen_path().load(std::memory_order_relaxed);
}

inline bool set_scan_path(scan_path path) noexcept {
    if (!path_supported(path)) {
        return false;
    }
    chosen_reader.store(reader_for(path), std::memory_order_relaxed);
    chosen_path().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace detail

inline scanner::scanner(std::string_view text) noexcept
           : begin_(text.data()),
             read_bulk_(chosen_reader.load(std::memory_order_relaxed)),
             rest_{text.data(), text.data() + text.size()} {
    start();
}

inline scanner::scanner(std::string_view text, detail::scan_path path) noexcept
           : begin_(text.data()),
             read_bulk_(reader_for(path)),
             rest_{text.data(), text.data() + text.size()} {
    start();
}

inline scanner::scanner(std::string_view text, scan_options options) noexcept
           : begin_(text.data()),
             read_bulk_(chosen_reader.load(std::memory_order_relaxed)),
             rest_{text.data(), text.data() + text.size()} {
    const unsigned bits = static_cast<unsigned>(options) & 3u;
    if (bits != 0) {
        read_bulk_ = reader_with_options(detail::default_scan_path(), bits, read_bulk_);
    }
    start();
}

inline scanner::scanner(std::string_view text, detail::scan_path path, scan_options options) noexcept
           : begin_(text.data()),
             read_bulk_(reader_for(path)),
             rest_{text.data(), text.data() + text.size()} {
    const unsigned bits = static_cast<unsigned>(options) & 3u;
    if (bits != 0) {
        read_bulk_ = reader_with_options(path, bits, read_bulk_);
    }
    start();
}

// The first batch is scanned as the scanner is made, from the text's place
// in registers: a short text's first token then waits on no fill through
// the scanner's memory. Its position stays 0 until a next finds no token.
inline void scanner::start() noexcept {
    if (!rest_.at_end()) {
        read_batch();
    }
}

inline batch_entry* scanner::read_batch() noexcept {
    const detail::filled f =
        reader_or_plain(read_bulk_)(rest_.p, rest_.end, batch_, batch_ + batch_size);
    rest_.p = f.p;
    tail_ = f.out;
    return f.out;
}

inline scanner& scanner::operator=(const scanner& other) noexcept {
    begin_ = other.begin_;
    read_bulk_ = other.read_bulk_;
    rest_ = other.rest_;
    // Only the tokens still waiting are worth copying, to the same places,
    // and the last one handed out, from which the position is derived.
    const std::ptrdiff_t head = other.head_ - other.batch_;
    const std::ptrdiff_t tail = other.tail_ - other.batch_;
    for (std::ptrdiff_t i = head; i < tail; ++i) {
        batch_[i] = other.batch_[i];
    }
    if (head > 0) {
        batch_[head - 1] = other.batch_[head - 1];
    }
    head_ = batch_ + head;
    tail_ = batch_ + tail;
    batch_position_ = other.batch_position_;
    return *this;
}

inline std::size_t scanner::position() const noexcept {
    if (head_ == batch_) {
        return batch_position_;
    }
    // Just after the characters the last token was scanned from.
    const batch_entry& e = head_[-1];
    const token_view last{e.kind(), std::string_view(e.first, e.length()),
                          static_cast<std::size_t>(e.first - begin_), e.escaped()};
    return last.source_end();
}

inline bool scanner::fill() noexcept {
    batch_position_ = position();
    head_ = batch_;
    const batch_entry* const out = read_batch();
    if (out == batch_) {
        // Only blanks and comments were left.
        batch_position_ = static_cast<std::size_t>(rest_.end - begin_);
    }
    return out != batch_;
}

inline std::string unescape(std::string_view body) {
    std::string value(body.size(), '\0');
    char* const out = &value[0];
    value.resize(static_cast<std::size_t>(
        chars::unescape_to(out, body.data(), body.data() + body.size()) - out));
    return value;
}

}  // namespace exprlex

// ---- exprlex/tokenizer.cpp

namespace exprlex {

namespace tokenizer_local {

// Whether a string holds storage for far more characters than n, as one that
// once held a long token does, which a token of n characters lets go of.
inline bool held_long(const std::string& s, std::size_t n) noexcept {
    return s.capacity() > 4 * n + 64;
}

// Given a token of the last run, writes the view over it as assign_view
// does, first letting go of a string that once held a long token; the view
// comes in parts, so that the caller's stays in registers.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline void write_over(token& t, token_kind kind, std::string_view chars, std::size_t offset,
                       bool escaped) {
    if (held_long(t.text, chars.size())) {
        // Swapped out, since a move from an empty string keeps the storage.
        std::string().swap(t.text);
    }
    t.assign_view(token_view{kind, chars, offset, escaped});
}

// Given n from one to two words, copies n characters as the first and the
// last word, which may overlap, both loaded before either is stored.
template <class Word>
inline void copy_ends(char* to, const char* from, std::size_t n) noexcept {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Given a string of at least n characters, writes the n from `from` over its
// first ones; from may lie within the string itself. Up to 16 characters go
// as loads that may overlap, all made before any store, in three classes of
// length: 8 to 16, 4 to 7, and 1 to 3 as the first, middle and last.
inline void copy_over(char* to, const char* from, std::size_t n) noexcept {
    if (n >= 8) {
        if (n > 16) {
            std::memmove(to, from, n);
            return;
        }
        copy_ends<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_ends<std::uint32_t>(to, from, n);
    } else if (n != 0) {
        const char first = from[0];
        const char middle = from[n / 2];
        const char last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

// The last bytes of a text, up to 16, ending at the middle of the block
// with zeros around them, so that 16 bytes can be read from any of them.
struct text_tail {
    alignas(16) char bytes[32];
};

// Given a text, copies its last bytes into the tail; done before the scan,
// so that the stores have landed by the time the tokens read them.
inline void fill_tail(text_tail& tail, const char* begin, const char* end) noexcept {
    std::memset(tail.bytes, 0, sizeof tail.bytes);
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (size >= 16) {
        std::memcpy(tail.bytes, end - 16, 16);
    } else {
        copy_over(tail.bytes + 16 - size, begin, size);
    }
}

// Given a token's first character in the text, 16 bytes that begin with
// its characters: in the text itself, or in the tail within 16 of its end.
inline const char* sixteen_from(const char* from, const char* end, const text_tail& tail) noexcept {
    const std::size_t back = static_cast<std::size_t>(end - from);
    const bool near = back < 16;
    const std::size_t at = near ? 16 - back : 0;
    return near ? tail.bytes + at : from;
}

// Whether a string of 15 characters holds them within itself, as a short
// string, with no storage of its own: where strings are 24 bytes or more
// (libstdc++, libc++ and MSVC on 64 bits, libstdc++ and MSVC on 32), not
// in libc++'s strings of 12 bytes. A wrong guess costs time alone.
inline constexpr bool short_holds_15 = sizeof(std::string) >= 24;

// Given a short string, one that holds its characters within itself, makes
// it anew in its place from 15 characters, with stores alone and no call
// where short_holds_15; should that throw, it is left empty.
inline void remake_short(std::string& s, const char* from) {
    s.~basic_string();
    try {
        ::new (static_cast<void*>(&s)) std::string(from, 15);
    } catch (...) {
        ::new (static_cast<void*>(&s)) std::string();
        throw;
    }
}

// Given a token, writes v over it when v is plain characters and its
// string is not one that once held a long token, as assign_view would:
// fewer than 16 characters, where short_holds_15, as a string of 15 cut to
// length, with no branch on the length and no call into the string; others
// over the string's characters, or emptied and appended to. False, with
// the token as it was, for any other view.
inline bool write_plain(token& t, const token_view& v, const char* end, const text_tail& tail) {
    std::string& s = t.text;
    const std::size_t n = v.text.size();
    if (held_long(s, n) || (v.escaped | v.is_failure())) {
        return false;
    }
    t.kind = v.kind;
    t.offset = v.offset;
    const char* const from = v.text.data();
    if (short_holds_15 && n < 16) {
        // A string of a constant length, which takes no call and no branch
        // on the token's length, then cut to it.
        const char* const sixteen = sixteen_from(from, end, tail);
        if (s.capacity() < 16) {
            remake_short(s, sixteen);
        } else {
            s = std::string(sixteen, 15);
        }
        s.erase(n);
        return true;
    }
    if (n <= s.size()) {
        // The text may be this very string, which this copies safely.
        copy_over(&s[0], from, n);
        s.erase(n);
    } else {
        // The token is longer than the string, so not within it.
        s.clear();
        s.append(from, n);
    }
    return true;
}

}  // namespace tokenizer_local
using namespace tokenizer_local;

inline tokenizer::tokenizer() {
    reset();
}

inline tokenizer::tokenizer(scan_options options) : options_(options) {
    reset();
}

inline void tokenizer::reset() {
    text_begin_ = nullptr;
    cursor_ = nullptr;
    text_end_ = nullptr;
    tokens_.clear();
    read_pos_ = tokens_.end();
    saved_pos_ = tokens_.end();
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((aligned(64)))
#endif
inline bool tokenizer::tokenize(const std::string& text) {
    text_begin_ = text.data();
    cursor_ = text_begin_;
    text_end_ = text_begin_ + text.size();
    // The end token's text is always empty.
    end_token_.kind = token_kind::end_of_input;
    end_token_.offset = text.size();

    // The tokens of the last run are written over in place, so that their
    // storage serves again; those left over are taken off the end.
    text_tail tail;
    if (short_holds_15) {
        fill_tail(tail, text_begin_, text_end_);
    }
    scanner scan(text, options_);
    token_view v;
    bool ok = true;
    std::size_t made = 0;
    auto reused = tokens_.begin();
    const auto last = tokens_.end();
    while (reused != last && scan.next(v)) {
        token& t = *reused;
        ++reused;
        ++made;
        try {
            if (write_plain(t, v, text_end_, tail)) {
                continue;
            }
            write_over(t, v.kind, v.text, v.offset, v.escaped);
        } catch (...) {
            tokens_.resize(made - 1);
            throw;
        }
        // The first error token ends the run.
        if (v.is_failure()) {
            ok = false;
            break;
        }
    }
    if (reused == last) {
        while (ok && scan.next(v)) {
            // Made in place at the back of the list; should its text run out
            // of memory, the half-made token is taken back.
            token& t = tokens_.emplace_back();
            ++made;
            try {
                if (write_plain(t, v, text_end_, tail)) {
                    continue;
                }
                t.assign_view(v);
            } catch (...) {
                tokens_.pop_back();
                throw;
            }
            ok = !v.is_failure();
        }
    } else {
        // Taken off one by one, which for the few of a short text is cheaper
        // than a resize.
        for (auto left = last - reused; left != 0; --left) {
            tokens_.pop_back();
        }
    }
    // A run without an error reads the text to its end, where the scanner's
    // position then stands, without working it out from the last token.
    cursor_ = ok ? text_end_ : text_begin_ + scan.position();
    return ok;
}

}  // namespace exprlex

// ---- exprlex/chars.cpp

namespace exprlex {
namespace chars {

inline void unescape_in_place(std::string& s) {
    char* const begin = s.data();
    const char* const end = unescape_to(begin, begin, begin + s.size());
    // The removed backslashes are counted by where the writing ended.
    s.resize(static_cast<std::size_t>(end - begin));
}

}  // namespace chars
}  // namespace exprlex

// ---- exprlex/kind_name.cpp

namespace exprlex {

// The table's failure rows are the kinds is_failure() takes.
static_assert([] {
    for (const kind_info& k : kind_table) {
        if (is_failure(k.kind) != (k.family[0] == 'e')) {
            return false;
        }
    }
    return true;
}());

inline const char* kind_name(token_kind kind) {
    const kind_info* k = find_kind(kind);
    return k != nullptr ? k->name : "<unknown>";
}

inline const char* error_message(token_kind kind) {
    const kind_info* k = find_kind(kind);
    return k != nullptr ? k->message : "";
}

inline const char* kind_family(token_kind kind) {
    const kind_info* k = find_kind(kind);
    return k != nullptr ? k->family : "";
}

}  // namespace exprlex

// ---- exprlex/position.cpp

namespace exprlex {

inline position locate(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const char* const begin = text.data();
    const char* const end = begin + offset;
    position pos;
    const char* line_start = begin;
    for (const char* p = begin; p < end;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lf == nullptr) {
            break;
        }
        p = static_cast<const char*>(lf) + 1;
        line_start = p;
        ++pos.line;
    }
    pos.column = static_cast<std::size_t>(end - line_start) + 1;
    return pos;
}

namespace position_local {

// The column of offset in unit, counted from the start of its line, which
// begins column bytes before it.
inline position in_unit(std::string_view text, std::size_t offset, position at, text_unit unit) {
    const std::size_t start = std::min(offset, text.size()) - (at.column - 1);
    unit_map map(text.substr(start), unit);
    at.column = map(offset - start) + 1;
    return at;
}

}  // namespace position_local
using namespace position_local;

inline position locate(std::string_view text, std::size_t offset, text_unit unit) {
    return in_unit(text, offset, locate(text, offset), unit);
}

inline line_index::line_index(std::string_view text) : text_(text) {
    starts_.push_back(0);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lf == nullptr) {
            break;
        }
        p = static_cast<const char*>(lf) + 1;
        starts_.push_back(static_cast<std::size_t>(p - begin));
    }
}

inline position line_index::locate(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    // The last line that starts at or before the offset.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(after - starts_.begin());
    return position{line, offset - starts_[line - 1] + 1};
}

inline position line_index::locate(std::size_t offset, text_unit unit) const {
    return in_unit(text_, offset, locate(offset), unit);
}

inline std::string_view line_index::line(std::size_t number) const {
    if (number == 0 || number > starts_.size()) {
        return {};
    }
    const std::size_t start = starts_[number - 1];
    // Every line but the last ends just before the next one's start, at its line feed.
    const std::size_t end = number < starts_.size() ? starts_[number] - 1 : text_.size();
    return text_.substr(start, end - start);
}

}  // namespace exprlex

// ---- exprlex/text_units.cpp

namespace exprlex {

namespace text_units_local {

// The bytes that may follow a lead byte are 0x80 to 0xBF, except that the
// second byte of a few leads is narrower, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
constexpr bool in(unsigned char c, unsigned char low, unsigned char high) noexcept {
    return c >= low && c <= high;
}

constexpr bool continues(unsigned char c) noexcept {
    return in(c, 0x80, 0xbf);
}

inline std::size_t sequence_length(const unsigned char* p, std::size_t left) noexcept {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        return 1;
    }
    if (in(lead, 0xc2, 0xdf)) {
        return left >= 2 && continues(p[1]) ? 2 : 0;
    }
    if (in(lead, 0xe0, 0xef)) {
        const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned char high = lead == 0xed ? 0x9f : 0xbf;
        return left >= 3 && in(p[1], low, high) && continues(p[2]) ? 3 : 0;
    }
    if (in(lead, 0xf0, 0xf4)) {
        const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
        return left >= 4 && in(p[1], low, high) && continues(p[2]) && continues(p[3]) ? 4 : 0;
    }
    return 0;
}

inline constexpr std::uint64_t byte_tops = 0x8080808080808080u;

// The number of bytes marked in a mask of high bits.
constexpr unsigned count_marked(std::uint64_t marks) noexcept {
    return static_cast<unsigned>(((marks >> 7) * 0x0101010101010101u) >> 56);
}

// The index of the first and of the last byte marked in a mask of high
// bits that is not zero.
inline std::size_t first_marked(std::uint64_t marks) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
    std::size_t i = 0;
    while ((marks & 0x80u) == 0) {
        marks >>= 8;
        ++i;
    }
    return i;
#endif
}

inline std::size_t last_marked(std::uint64_t marks) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(63 - __builtin_clzll(marks)) / 8;
#else
    std::size_t i = 7;
    while ((marks & (0x80ull << 56)) == 0) {
        marks <<= 8;
        --i;
    }
    return i;
#endif
}

// What the rule needs to know of the bytes of a word, each mask marking
// bytes by their high bit.
struct word_marks {
    std::uint64_t continuations = 0;
    // Leads of two bytes and more, of three and more, of four.
    std::uint64_t leads = 0;
    std::uint64_t three_up = 0;
    std::uint64_t four_up = 0;
    std::uint64_t four = 0;
    // C0 and C1, which lead overlong forms, and F5 to FF, which lead nothing.
    std::uint64_t no_lead = 0;
    // The leads whose second byte has a narrower range: A0 to BF after E0,
    // 80 to 9F after ED, 90 to BF after F0, 80 to 8F after F4.
    std::uint64_t e0 = 0;
    std::uint64_t ed = 0;
    std::uint64_t f0 = 0;
    std::uint64_t f4 = 0;
};

// Bit 7 - k of every byte of w, moved to its bit 7.
constexpr std::uint64_t bit_of(std::uint64_t w, unsigned k) noexcept {
    return (w << k) & byte_tops;
}

// The continuation bytes and the leads of w, which say where continuation
// bytes belong.
[[gnu::always_inline]] inline word_marks mark_leads(std::uint64_t w) noexcept {
    word_marks m;
    const std::uint64_t high = w & byte_tops;
    m.continuations = high & ~bit_of(w, 1);
    m.leads = high & bit_of(w, 1);
    m.three_up = m.leads & bit_of(w, 2);
    m.four_up = m.three_up & bit_of(w, 3);
    return m;
}

// All the marks of w.
[[gnu::always_inline]] inline word_marks mark_word(std::uint64_t w) noexcept {
    const auto bit = [w](unsigned k) { return bit_of(w, k); };
    word_marks m = mark_leads(w);
    m.four = m.four_up & ~bit(4);
    const std::uint64_t two = m.leads & ~m.three_up;
    const std::uint64_t three = m.three_up & ~m.four_up;
    m.no_lead = (m.four_up & bit(4)) | (two & ~(bit(3) | bit(4) | bit(5) | bit(6))) |
                (m.four & bit(5) & (bit(6) | bit(7)));
    m.e0 = three & ~(bit(4) | bit(5) | bit(6) | bit(7));
    m.ed = three & bit(4) & bit(5) & ~bit(6) & bit(7);
    m.f0 = m.four & ~(bit(5) | bit(6) | bit(7));
    m.f4 = m.four & bit(5) & ~bit(6) & ~bit(7);
    return m;
}

// The bytes of w equal to c.
constexpr std::uint64_t equal_bytes(std::uint64_t w, unsigned char c) noexcept {
    const std::uint64_t x = w ^ (0x0101010101010101u * c);
    return ~(((x & ~byte_tops) + ~byte_tops) | x) & byte_tops;
}

// The bytes after which the rule asks more than continuation bytes where
// leads want them: C0, C1, E0, ED and F0 to FF. Text without them, as most
// scripts are written, is judged by where its continuation bytes are alone.
constexpr std::uint64_t special_bytes(std::uint64_t w) noexcept {
    return equal_bytes(w & ~0x0101010101010101u, 0xc0) | equal_bytes(w, 0xe0) |
           equal_bytes(w, 0xed) | (w & bit_of(w, 1) & bit_of(w, 2) & bit_of(w, 3));
}

// The continuation bytes that the leads of m and of the word before want
// in m's word.
constexpr std::uint64_t wanted_by(const word_marks& m, const word_marks& before) noexcept {
    return (m.leads << 8 | before.leads >> 56) | (m.three_up << 16 | before.three_up >> 48) |
           (m.four_up << 24 | before.four_up >> 40);
}

// The bytes of w (marked m) that break the rule, given the marks of the word
// before it (none for a word that begins at the start of a character): a
// continuation byte that no lead wants, a lead's byte that is no
// continuation, a byte that leads nothing, a second byte out of its range.
// A lead's bytes past the word are not judged.
[[gnu::always_inline]] inline std::uint64_t breaks(std::uint64_t w, const word_marks& m,
                                                   const word_marks& before) noexcept {
    const auto after = [](std::uint64_t here, std::uint64_t earlier, unsigned bytes) {
        return here << (8 * bytes) | earlier >> (64 - 8 * bytes);
    };
    const std::uint64_t bit_5 = bit_of(w, 2);
    const std::uint64_t bit_5_or_4 = bit_5 | bit_of(w, 3);
    const std::uint64_t out_of_range =
        (after(m.e0, before.e0, 1) & ~bit_5) | (after(m.ed, before.ed, 1) & bit_5) |
        (after(m.f0, before.f0, 1) & ~bit_5_or_4) | (after(m.f4, before.f4, 1) & bit_5_or_4);
    return (m.continuations ^ wanted_by(m, before)) | m.no_lead | out_of_range;
}

// The bytes of the word after m that the last character of m's word still
// wants (the first 0 to 3).
constexpr std::uint64_t running_on(const word_marks& m) noexcept {
    return m.leads >> 56 | m.three_up >> 48 | m.four_up >> 40;
}

// Counts the 64 bytes at p, which begin at the start of a character and
// have 8 more after them, where they are well-formed UTF-8: their units
// (four-byte characters counted twice with utf16), where the last character
// that begins in them begins, and the bytes to its end (64 to 67); 0 when
// any of them is not well-formed. The words of a block are judged each
// beside the one before, not waiting on each other.
inline std::size_t read_block(const unsigned char* p, bool utf16, std::size_t& units,
                              std::size_t& last) noexcept {
    word_marks before;
    std::uint64_t broken = 0;
    std::uint64_t special = 0;
    std::size_t starts = 0;
    for (unsigned k = 0; k < 8; ++k) {
        const std::uint64_t w = detail::load_low_first(p + 8 * k);
        const word_marks m = mark_leads(w);
        broken |= m.continuations ^ wanted_by(m, before);
        special |= special_bytes(w);
        starts += 8 - count_marked(m.continuations);
        before = m;
    }
    // The word after shows the end of the last character.
    const std::uint64_t next = detail::load_low_first(p + 64);
    const std::uint64_t run_on = running_on(before);
    broken |= run_on & ~mark_leads(next).continuations;
    std::size_t fours = 0;
    if (special != 0 && broken == 0) {
        // The block again, by the whole rule.
        before = word_marks{};
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint64_t w = detail::load_low_first(p + 8 * k);
            const word_marks m = mark_word(w);
            broken |= breaks(w, m, before);
            fours += count_marked(m.four);
            before = m;
        }
        broken |= breaks(next, mark_word(next), before) & run_on;
    }
    if (broken != 0) {
        return 0;
    }
    units = starts + (utf16 ? fours : 0);
    last = 56 + last_marked(~before.continuations & byte_tops);
    return 64 + count_marked(run_on);
}

// The units of the character of length bytes (0 for a byte of no sequence).
inline std::size_t units_of(std::size_t length, text_unit unit) noexcept {
    return unit == text_unit::utf16 && length == 4 ? 2 : 1;
}

}  // namespace text_units_local
using namespace text_units_local;

inline std::size_t utf8_sequence_length(std::string_view text) noexcept {
    return text.empty()
               ? 0
               : sequence_length(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

inline std::size_t count_units(std::string_view text, text_unit unit) noexcept {
    unit_map map(text, unit);
    return map(text.size());
}

inline std::size_t unit_map::walk(std::size_t offset) noexcept {
    if (offset > text_.size()) {
        offset = text_.size();
    }
    if (unit_ == text_unit::bytes) {
        return offset;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    if (offset < position_) {
        // Inside the character counted last, which counts whole.
        if (offset > last_start_) {
            return units_;
        }
        position_ = 0;
        units_ = 0;
        last_start_ = 0;
    } else if (offset <= ascii_end_) {
        return units_ + (offset - position_);
    } else if (ascii_end_ > position_) {
        // The ASCII bytes ahead are known already.
        units_ += ascii_end_ - position_;
        position_ = ascii_end_;
        last_start_ = position_ - 1;
    }
    walk_words(offset);
    // The last bytes of the text, by the same rule.
    while (position_ < offset) {
        last_start_ = position_;
        const std::size_t length = sequence_length(bytes + position_, text_.size() - position_);
        units_ += units_of(length, unit_);
        position_ += length == 0 ? 1 : length;
    }
    look_ahead();
    return units_;
}

inline void unit_map::look_ahead() noexcept {
    // Far enough that ASCII text takes a walk every few dozen tokens, near
    // enough that one offset near the start of a long text costs little.
    constexpr std::size_t lookahead = 256;
    const std::size_t size = text_.size();
    const std::size_t limit = size - position_ > lookahead ? position_ + lookahead : size;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t at = position_;
    while (limit - at >= 8) {
        const std::uint64_t high = detail::load_low_first(bytes + at) & byte_tops;
        if (high != 0) {
            at += first_marked(high);
            break;
        }
        at += 8;
    }
    while (at < limit && bytes[at] < 0x80) {
        ++at;
    }
    ascii_end_ = at;
}

inline void unit_map::walk_words(std::size_t offset) noexcept {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t size = text_.size();
    const bool utf16 = unit_ == text_unit::utf16;
    std::size_t at = position_;
    std::size_t units = units_;
    std::size_t last = last_start_;
    // Whether the last step went over 16 ASCII bytes or more.
    bool long_run = false;
    // Where a block may next be judged whole, after one found mostly ASCII.
    std::size_t next_block = at;
    while (at < offset && size - at >= 8) {
        const std::size_t wanted = offset - at;
        const std::uint64_t w = detail::load_low_first(bytes + at);
        const std::uint64_t high = w & byte_tops;
        if (high == 0) {
            // A long ASCII run goes sixteen bytes a step, and then 64.
            std::size_t n = wanted < 8 ? wanted : 8;
            if (wanted >= 16 && (detail::load_low_first(bytes + at + 8) & byte_tops) == 0) {
                n = 16;
                // In a run of ASCII that has gone 16 bytes a step, 64 at a time.
                if (wanted >= 64 && long_run) {
                    std::uint64_t any = 0;
                    for (unsigned k = 2; k < 8; ++k) {
                        any |= detail::load_low_first(bytes + at + 8 * k);
                    }
                    n = (any & byte_tops) == 0 ? 64 : 16;
                }
            }
            long_run = n >= 16;
            at += n;
            units += n;
            last = at - 1;
            continue;
        }
        long_run = false;
        // The ASCII bytes before the first other one, then that one.
        const std::size_t ascii = first_marked(high);
        if (ascii >= wanted) {
            at += wanted;
            units += wanted;
            last = at - 1;
            break;
        }
        at += ascii;
        units += ascii;
        if (offset - at >= 64 && size - at >= 72 && at >= next_block) {
            // Text that is mostly not ASCII goes a block of 64 bytes a step,
            // judged whole.
            std::size_t other = 0;
            for (unsigned k = 0; k < 8; ++k) {
                other += count_marked(detail::load_low_first(bytes + at + 8 * k) & byte_tops);
            }
            if (other >= 32) {
                std::size_t block_units = 0;
                std::size_t block_last = 0;
                const std::size_t step = read_block(bytes + at, utf16, block_units, block_last);
                if (step != 0) {
                    units += block_units;
                    last = at + block_last;
                    at += step;
                    continue;
                }
            }
            next_block = at + 64;
        }
        // A character by the exact rule.
        last = at;
        const std::size_t length = sequence_length(bytes + at, size - at);
        units += units_of(length, unit_);
        at += length == 0 ? 1 : length;
    }
    position_ = at;
    units_ = units;
    last_start_ = last;
}

}  // namespace exprlex
