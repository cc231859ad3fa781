// exprlex 1.0.0: a lexical analyser for arithmetic and logical expression text,
// the whole library in one header. Include it; there is nothing to build or link.
// Made by release/single_header.py from the sources in src/; do not edit it by hand.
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
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// ---- exprlex/chars.hpp

// Character classes of the expression language. Every class is a plain test
// of the character code; bytes 128 to 255 belong to no class, so text in any
// encoding is judged byte by byte and non-ASCII bytes are never claimed.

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

// Resolves backslash escapes in place: each backslash that begins a pair is
// dropped, and an escaped n, r or t becomes line feed, carriage return or tab;
// any other escaped character stands for itself. A backslash that ends the
// string is dropped. The string only ever shrinks.
void unescape_in_place(std::string& s);

}  // namespace chars
}  // namespace exprlex

// ---- exprlex/token.hpp

// The token record: what the lexer produces for each piece of the text.

namespace exprlex {

// Kind codes. A lone operator character is stored under its own character
// code (for example '+' is 43), so the named codes stay below 33, the smallest
// operator character, and '<', '=', '>' share their codes with less, equal and
// greater.
enum class token_kind : std::int32_t {
    none = 0,
    error = 1,
    symbol_error = 2,
    number_error = 3,
    string_error = 4,
    end_of_input = 6,
    number = 7,
    symbol = 8,
    string = 9,
    assign = 10,
    shift_right = 11,
    shift_left = 12,
    less_equal = 13,
    not_equal = 14,
    greater_equal = 15,
    less = 60,
    equal = 61,
    greater = 62,
};

// True for the failure kinds error, symbol_error, number_error and string_error.
constexpr bool is_failure(token_kind k) noexcept {
    return k >= token_kind::error && k <= token_kind::string_error;
}

// The kind a lone operator character gets: its own code for most ('+' is 43),
// less, equal and greater for '<', '=' and '>', end_of_input for ';', symbol
// for '&' and '|', and none for a character that is no operator.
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

// One token: its kind, a copy of its characters and where it starts.
struct token {
    token_kind kind = token_kind::none;
    std::string text;
    // Characters from the start of the scanned text; all bits set until set.
    std::size_t offset = std::numeric_limits<std::size_t>::max();

    // Range setters: first..last is the token's characters; when base is not
    // null it is the start of the text and the offset becomes first - base.
    token& assign_operator(token_kind k, const char* first, const char* last, const char* base);
    token& assign_symbol(const char* first, const char* last, const char* base);
    token& assign_number(const char* first, const char* last, const char* base);
    token& assign_string(const char* first, const char* last, const char* base);
    // Stores k when it is a failure kind, otherwise error.
    token& assign_error(token_kind k, const char* first, const char* last, const char* base);

    // A string whose text was rewritten, so it no longer stands in the text.
    token& assign_string(const std::string& value, std::size_t at);

    // The token the tokenizer makes of a scanned view: a string's escapes
    // resolved, and an error at the last character completed with a NUL.
    token& assign_view(const token_view& v);

    // True for the failure kinds error, symbol_error, number_error and string_error.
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

// A token as the scanner hands it out: a view of its characters in the text,
// which must outlive it.
struct token_view {
    token_kind kind = token_kind::none;
    // The characters as they stand in the text. For a string, the raw body
    // between the quotes; for an error, the character and the one after it,
    // or the character alone at the end of the text.
    std::string_view text;
    // Characters from the start of the text; for a string, of its body.
    std::size_t offset = 0;
    // A string whose body holds a backslash, so that its value is not its text.
    bool escaped = false;

    // True for the failure kinds error, symbol_error, number_error and string_error.
    bool is_failure() const noexcept { return exprlex::is_failure(kind); }
};

inline token& token::assign_view(const token_view& v) {
    kind = v.kind;
    text.assign(v.text.data(), v.text.size());
    offset = v.offset;
    if (v.escaped) {
        chars::unescape_in_place(text);
    } else if (v.kind == token_kind::error && v.text.size() == 1) {
        // The character after the last one of a std::string is its NUL.
        text += '\0';
    }
    return *this;
}

}  // namespace exprlex

// ---- exprlex/kind_name.hpp

// Printable names of token kinds and messages of failures, for diagnostics and dumps.

namespace exprlex {

// The name of a kind: the enumerator's name for a named kind ("symbol",
// "less_equal", ...), the character itself for a lone operator character
// stored under its own code ("+", "("), and "<unknown>" for any other code.
// The text has static storage and never changes.
const char* kind_name(token_kind kind);

// The message that reports a failure kind: "unrecognised character",
// "malformed symbol", "malformed number" or "unterminated string literal";
// an empty text for a kind that is no failure. Static storage, as above.
const char* error_message(token_kind kind);

}  // namespace exprlex

// ---- exprlex/position.hpp

// Line and column of an offset, for diagnostics.

namespace exprlex {

// A 1-based line and column. A line feed ends a line; the column counts bytes.
struct position {
    std::size_t line = 1;
    std::size_t column = 1;
};

// Where offset falls in text. An offset past the end is taken as the end, so
// the end token's offset gives the position just after the last character.
// Linear in the offset; allocates nothing. To place many tokens of one text,
// use a line_index, or walk the offsets in order.
position locate(std::string_view text, std::size_t offset);

// The starts of a text's lines, found in one pass, for placing any number of
// offsets in O(log lines) each. The text must outlive the index.
class line_index {
  public:
    explicit line_index(std::string_view text);

    // The same answer as locate(text, offset).
    position locate(std::size_t offset) const;

    // The number of lines: one more than the number of line feeds.
    std::size_t line_count() const { return starts_.size(); }

    // Line number (1-based) without its line feed; empty for a number outside
    // 1 to line_count().
    std::string_view line(std::size_t number) const;

  private:
    std::string_view text_;
    // The offset of the first character of each line.
    std::vector<std::size_t> starts_;
};

}  // namespace exprlex

// ---- exprlex/scanner.hpp

// The streaming scanner: the tokens of a text handed out one at a time as
// views into the text. It copies nothing, allocates nothing and throws nothing.

namespace exprlex {

class scanner {
  public:
    class iterator;

    // A scanner over an empty text.
    scanner() noexcept = default;

    // The text must outlive the scanner and every view it hands out. It need
    // not end in a NUL: no character outside it is ever read.
    explicit scanner(std::string_view text) noexcept
        : begin_(text.data()), end_(text.data() + text.size()), cursor_(text.data()) {}

    // Stores the next token in t and returns true, or returns false once no
    // token is left and leaves t as it was. Scanning goes on after an error
    // token: after an error at the next character, after a number_error at
    // the character that stopped the number; a string_error ends the text.
    bool next(token_view& t) noexcept {
        if (head_ == count_ && !refill()) {
            return false;
        }
        const entry& e = batch_[head_++];
        t.kind = e.kind;
        t.text = std::string_view(e.first, e.length);
        t.offset = static_cast<std::size_t>(e.first - begin_);
        t.escaped = e.escaped;
        return true;
    }

    // The offset where the next scan begins: just after the characters of the
    // last token (past the closing quote of a string), one past the offset of
    // an error, at the character that stopped a number_error, and the size of
    // the text after a string_error or once no token is left. Blanks and
    // comments after the last token are not counted until the next scan.
    std::size_t position() const noexcept;

    // Range-for over the tokens that are left: each begin() goes on from
    // where the scanner stands.
    iterator begin() noexcept;
    iterator end() noexcept;

  private:
    // A scanned token, waiting in the batch.
    struct entry {
        const char* first;
        std::size_t length;
        token_kind kind;
        bool escaped;
    };

    // Tokens are scanned ahead in batches, so that the call per token that a
    // caller makes is a few stores.
    static constexpr unsigned batch_size = 32;

    // Scans the next batch; false when no token is left.
    bool refill() noexcept;

    // One step: skips blanks and comments, then scans at most one token into e.
    bool read_next_token(entry& e) noexcept;

    // Skippers: move the cursor over blanks, and over runs of comments.
    void skip_blanks() noexcept;
    void skip_comment() noexcept;
    // Where the closer of a comment of the given mode starts, or the end of the text.
    const char* find_closer(const char* p, int mode) const noexcept;
    // A comment opener in c0 c1: mode 1 for a line comment, 2 for a block
    // comment, and in increment the opener's length.
    static bool comment_opens(char c0, char c1, int& mode, int& increment) noexcept;
    // The closer of a comment of the given mode in c0 c1.
    static bool comment_closes(char c0, char c1, int mode) noexcept;

    // Scanners; each fills e with one token and leaves the cursor after it.
    void read_operator(entry& e) noexcept;
    void read_symbol(entry& e) noexcept;
    void read_number(entry& e) noexcept;
    void read_quoted(entry& e) noexcept;

    bool at_end(const char* p) const noexcept { return p == end_; }

    // The text.
    const char* begin_ = nullptr;
    const char* end_ = nullptr;

    // Where the scan of the next batch begins. The scanning loops walk a local
    // copy and store it back once, since a store through the member could
    // alias the characters they read.
    const char* cursor_ = nullptr;

    // The batch: tokens scanned ahead, the next one to hand out, and the
    // position before the first of them.
    entry batch_[batch_size] = {};
    unsigned head_ = 0;
    unsigned count_ = 0;
    std::size_t batch_position_ = 0;
};

// Walks a scanner's tokens; all iterators of one scanner share its position.
class scanner::iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = token_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const token_view*;
    using reference = const token_view&;

    // The end of every scan.
    iterator() noexcept = default;

    reference operator*() const noexcept { return current_; }
    pointer operator->() const noexcept { return &current_; }

    iterator& operator++() noexcept {
        if (!scanner_->next(current_)) {
            scanner_ = nullptr;
        }
        return *this;
    }

    iterator operator++(int) noexcept {
        iterator before = *this;
        ++*this;
        return before;
    }

    friend bool operator==(const iterator& a, const iterator& b) noexcept {
        return a.scanner_ == b.scanner_;
    }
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

// A string body with its escapes resolved, as chars::unescape_in_place does:
// the value of a string token whose view is escaped.
std::string unescape(std::string_view body);

}  // namespace exprlex

// ---- exprlex/tokenizer.hpp

// The tokenizer: turns one text into a list of owned tokens, up to the first
// error, in a single forward pass of the scanner.

namespace exprlex {

class tokenizer {
  public:
    tokenizer();

    // Returns to the fresh state: no text, no tokens.
    void reset();

    // Tokenizes the whole text. True when the end of the text was reached
    // without an error token; false when the last token is an error token.
    // The text must stay alive and unchanged for the duration of the call.
    bool tokenize(const std::string& text);

    // The tokens of the last run, in text order.
    const std::deque<token>& tokens() const { return tokens_; }

    // The end-of-input token of the last run: empty text, offset = text size.
    const token& end_token() const { return end_token_; }

  private:
    // Output of the run.
    std::deque<token> tokens_;
    // Two stored positions into tokens_; reset sets both to the end of the
    // list, and nothing reads them.
    std::deque<token>::const_iterator read_pos_;
    std::deque<token>::const_iterator saved_pos_;
    token end_token_;

    // The text of the run, and where its scan stopped.
    const char* text_begin_ = nullptr;
    const char* cursor_ = nullptr;
    const char* text_end_ = nullptr;
};

}  // namespace exprlex

// ---- exprlex/version.hpp

// The version of exprlex, for checks at compile time and for messages.
// Made from the version in the top-level CMakeLists.txt.

#define EXPRLEX_VERSION_MAJOR 1
#define EXPRLEX_VERSION_MINOR 0
#define EXPRLEX_VERSION_PATCH 0
#define EXPRLEX_VERSION_STRING "1.0.0"

// ---- exprlex/exprlex.hpp

// exprlex: a lexical analyser for arithmetic and logical expression text.
// This is the one header a user includes.

// ---- exprlex/detail/words.hpp

// Word-at-a-time versions of the character classes, for the long runs on the
// lexer's hot path: eight characters are judged with a few integer operations
// and no branch per character. Each agrees with its per-character class in
// chars.hpp for every byte value.

namespace exprlex {
namespace detail {

constexpr std::uint64_t lanes(unsigned char c) {
    return 0x0101010101010101u * c;
}

constexpr std::uint64_t high_bits = lanes(0x80);

// The eight characters from p as one word, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
#else
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i) {
        w = (w << 8) | static_cast<unsigned char>(p[i]);
    }
    return w;
#endif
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

// ---- exprlex/scan/read_number.hpp

// Numbers: digits with at most one '.', and exponent letters with a sign.

namespace exprlex {

// Called only on a decimal digit or '.'.
inline void scanner::read_number(entry& e) noexcept {
    const char* start = cursor_;
    const char* p = cursor_;
    // These flags are only ever set within one number, never cleared.
    bool dot_seen = false;
    bool exponent_seen = false;
    bool exponent_sign_seen = false;
    bool exponent_digit_seen = false;

    bool malformed = false;
    while (!at_end(p)) {
        const char ch = *p;
        if (chars::is_decimal(ch)) {
            // Digits are taken anywhere, a whole run at once; after an exponent
            // letter they close the window for its sign.
            exponent_digit_seen = exponent_digit_seen || exponent_seen;
            p = detail::skip_run(p + 1, end_, detail::digit_run8, chars::is_decimal);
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
            if (at_end(p + 1) || !(chars::is_sign_char(p[1]) || chars::is_decimal(p[1]))) {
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
    cursor_ = p;
    // A malformed number keeps what was taken; the offending character is left
    // under the cursor, where scanning goes on.
    e = {start, static_cast<std::size_t>(p - start),
         malformed ? token_kind::number_error : token_kind::number, false};
}

}  // namespace exprlex

// ---- exprlex/scan/read_operator.hpp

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

}  // namespace detail

// Called only on an operator character.
inline void scanner::read_operator(entry& e) noexcept {
    const char* p = cursor_;
    // Pairs are taken greedily, with no look-ahead past the second character.
    if (!at_end(p + 1)) {
        const token_kind kind = detail::pair_kind(p[0], p[1]);
        if (kind != token_kind::none) {
            e = {p, 2, kind, false};
            cursor_ = p + 2;
            return;
        }
    }
    // ';' shares its code with the end of the text, '&' and '|' are symbols,
    // and '<', '=' and '>' alone have the codes of less, equal and greater.
    e = {p, 1, operator_kind(*p), false};
    cursor_ = p + 1;
}

}  // namespace exprlex

// ---- exprlex/scan/read_quoted.hpp

// Quoted strings: a body between single quotes, with backslash escapes.

namespace exprlex {

// Called only on a single quote.
inline void scanner::read_quoted(entry& e) noexcept {
    const char* body_begin = cursor_ + 1;

    // A quote that is the last character of the text cannot open a literal.
    if (at_end(body_begin)) {
        e = {cursor_, 1, token_kind::string_error, false};
        cursor_ = end_;
        return;
    }

    const char* p = body_begin;
    bool escape_seen = false;
    // Find the closing quote. A backslash and the character after it are
    // taken as a pair: the escaped character, whatever it is, neither closes
    // the literal nor begins another escape.
    while (!at_end(p)) {
        // Plain characters go eight at a time while eight remain.
        if (end_ - p >= 8) {
            const std::size_t n = detail::plain_run8(p);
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
            p = at_end(p + 1) ? end_ : p + 2;
        } else {
            ++p;
        }
    }

    const std::size_t length = static_cast<std::size_t>(p - body_begin);
    if (at_end(p)) {
        // Unterminated: the raw body, and nothing after it to scan.
        e = {body_begin, length, token_kind::string_error, false};
        cursor_ = end_;
        return;
    }
    // The view is the raw body; its value differs only when it holds an escape.
    e = {body_begin, length, token_kind::string, escape_seen};
    // Past the closing quote.
    cursor_ = p + 1;
}

}  // namespace exprlex

// ---- exprlex/scan/read_symbol.hpp

// Symbols: a letter, then letters, digits and '_'.

namespace exprlex {

// Called only on a letter.
inline void scanner::read_symbol(entry& e) noexcept {
    const char* start = cursor_;
    // Letters, digits and '_' continue a symbol.
    const char* p = detail::skip_run(cursor_ + 1, end_, detail::name_run8,
                                     [](char c) { return chars::is_alnum(c) || c == '_'; });
    cursor_ = p;
    e = {start, static_cast<std::size_t>(p - start), token_kind::symbol, false};
}

}  // namespace exprlex

// ---- exprlex/scanner.cpp

namespace exprlex {

namespace scanner_local {

// Where scanning goes on after a token: past its characters, but only one
// past an error (its second character is a look at the next token), past
// the closing quote of a string, and at the end after a string error.
inline std::size_t resume_after(token_kind kind, std::size_t offset, std::size_t length,
                                std::size_t size) {
    switch (kind) {
        case token_kind::error: return offset + 1;
        case token_kind::string: return offset + length + 1;
        case token_kind::string_error: return size;
        default: return offset + length;
    }
}

}  // namespace scanner_local
using namespace scanner_local;

inline std::size_t scanner::position() const noexcept {
    if (head_ == 0) {
        return batch_position_;
    }
    const entry& e = batch_[head_ - 1];
    return resume_after(e.kind, static_cast<std::size_t>(e.first - begin_), e.length,
                        static_cast<std::size_t>(end_ - begin_));
}

inline bool scanner::refill() noexcept {
    batch_position_ = position();
    head_ = 0;
    count_ = 0;
    while (count_ < batch_size && !at_end(cursor_) && read_next_token(batch_[count_])) {
        ++count_;
    }
    if (count_ == 0) {
        // Only blanks and comments were left.
        batch_position_ = static_cast<std::size_t>(end_ - begin_);
    }
    return count_ != 0;
}

inline bool scanner::read_next_token(entry& e) noexcept {
    skip_blanks();
    if (at_end(cursor_)) {
        return false;
    }
    // Only '#' and '/' can open a comment.
    if (*cursor_ == '#' || *cursor_ == '/') {
        skip_comment();
        if (at_end(cursor_)) {
            return false;
        }
    }

    const char c = *cursor_;
    if (chars::is_operator_start(c)) {
        read_operator(e);
    } else if (chars::is_alpha(c)) {
        read_symbol(e);
    } else if (chars::is_decimal(c) || c == '.') {
        read_number(e);
    } else if (c == '\'') {
        read_quoted(e);
    } else {
        // No scanner claims the character. The token shows it with the one
        // after it, when there is one, and scanning goes on at that one.
        const char* p = cursor_;
        e = {p, at_end(p + 1) ? 1u : 2u, token_kind::error, false};
        cursor_ = p + 1;
    }
    return true;
}

inline void scanner::skip_blanks() noexcept {
    const char* p = cursor_;
    // Most tokens are apart by one space or none; stepping over a single space
    // without a branch saves a misprediction on each of them.
    p += !at_end(p) && *p == ' ';
    if (at_end(p) || !chars::is_blank(*p)) {
        cursor_ = p;
        return;
    }
    // A longer run.
    cursor_ = detail::skip_run(p, end_, detail::blank_run8, chars::is_blank);
}

inline void scanner::skip_comment() noexcept {
    // A whole run of comments and the blanks between them, as a loop so that
    // stack use does not grow with the number of comments.
    for (;;) {
        // An opener needs two characters, so a final '#' or '/' opens nothing.
        if (at_end(cursor_) || at_end(cursor_ + 1)) {
            return;
        }
        int mode = 0;
        int increment = 0;
        if (!comment_opens(cursor_[0], cursor_[1], mode, increment)) {
            return;
        }
        cursor_ = find_closer(cursor_ + increment, mode);
        // An unclosed comment runs silently to the end of the text.
        if (at_end(cursor_)) {
            return;
        }
        // Past the closer: a line feed, or "*/".
        cursor_ += mode;
        skip_blanks();
    }
}

inline const char* scanner::find_closer(const char* p, int mode) const noexcept {
    // Both closers begin with one known character, which memchr finds fast.
    const char first = mode == 1 ? '\n' : '*';
    while (!at_end(p)) {
        const void* hit = std::memchr(p, first, static_cast<std::size_t>(end_ - p));
        if (hit == nullptr) {
            break;
        }
        p = static_cast<const char*>(hit);
        // At the last character there is nothing after it to complete "*/".
        if (comment_closes(p[0], at_end(p + 1) ? '\0' : p[1], mode)) {
            return p;
        }
        ++p;
    }
    return end_;
}

inline bool scanner::comment_opens(char c0, char c1, int& mode, int& increment) noexcept {
    mode = 0;
    if (c0 == '#') {
        mode = 1;
        increment = 1;
    } else if (c0 == '/' && c1 == '/') {
        mode = 1;
        increment = 2;
    } else if (c0 == '/' && c1 == '*') {
        mode = 2;
        increment = 2;
    }
    return mode != 0;
}

inline bool scanner::comment_closes(char c0, char c1, int mode) noexcept {
    return (mode == 1 && c0 == '\n') || (mode == 2 && c0 == '*' && c1 == '/');
}

inline std::string unescape(std::string_view body) {
    std::string value(body);
    chars::unescape_in_place(value);
    return value;
}

}  // namespace exprlex

// ---- exprlex/tokenizer.cpp

namespace exprlex {

inline tokenizer::tokenizer() {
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

inline bool tokenizer::tokenize(const std::string& text) {
    text_begin_ = text.data();
    cursor_ = text_begin_;
    text_end_ = text_begin_ + text.size();
    end_token_.assign_operator(token_kind::end_of_input, text_end_, text_end_, text_begin_);
    tokens_.clear();

    scanner scan(text);
    token_view v;
    bool ok = true;
    while (ok && scan.next(v)) {
        // Each token is made in place at the back of the list. Should its
        // text run out of memory, the half-made token is taken back.
        token& t = tokens_.emplace_back();
        try {
            t.assign_view(v);
        } catch (...) {
            tokens_.pop_back();
            throw;
        }
        // The first error token ends the run.
        ok = !v.is_failure();
    }
    cursor_ = text_begin_ + scan.position();
    return ok;
}

}  // namespace exprlex

// ---- exprlex/chars.cpp

namespace exprlex {
namespace chars {

namespace chars_local {

// The character an escape pair stands for.
inline char escaped(char c) {
    switch (c) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return c;
    }
}

}  // namespace chars_local
using namespace chars_local;

inline void unescape_in_place(std::string& s) {
    // One pass with a read and a write position; the write side never overtakes
    // the read side, so no second buffer is needed.
    auto itr1 = s.begin();
    auto itr2 = s.begin();
    const auto end = s.end();
    std::size_t removed_count = 0;
    while (itr1 != end) {
        if (*itr1 == '\\') {
            ++removed_count;
            if (++itr1 == end) {
                break;
            }
            // The second backslash of a pair is copied as a plain character.
            if (*itr1 != '\\') {
                *itr1 = escaped(*itr1);
            }
        }
        if (itr1 != itr2) {
            *itr2 = *itr1;
        }
        ++itr1;
        ++itr2;
    }
    s.resize(s.size() - removed_count);
}

}  // namespace chars
}  // namespace exprlex

// ---- exprlex/kind_name.cpp

namespace exprlex {

inline const char* kind_name(token_kind kind) {
    switch (kind) {
        case token_kind::none: return "none";
        case token_kind::error: return "error";
        case token_kind::symbol_error: return "symbol_error";
        case token_kind::number_error: return "number_error";
        case token_kind::string_error: return "string_error";
        case token_kind::end_of_input: return "end_of_input";
        case token_kind::number: return "number";
        case token_kind::symbol: return "symbol";
        case token_kind::string: return "string";
        case token_kind::assign: return "assign";
        case token_kind::shift_right: return "shift_right";
        case token_kind::shift_left: return "shift_left";
        case token_kind::less_equal: return "less_equal";
        case token_kind::not_equal: return "not_equal";
        case token_kind::greater_equal: return "greater_equal";
        case token_kind::less: return "less";
        case token_kind::equal: return "equal";
        case token_kind::greater: return "greater";
    }
    // The operator characters that stand alone under their own code.
    switch (static_cast<std::int32_t>(kind)) {
        case '!': return "!";
        case '%': return "%";
        case '(': return "(";
        case ')': return ")";
        case '*': return "*";
        case '+': return "+";
        case ',': return ",";
        case '-': return "-";
        case '/': return "/";
        case ':': return ":";
        case '?': return "?";
        case '[': return "[";
        case ']': return "]";
        case '^': return "^";
        case '{': return "{";
        case '}': return "}";
        default: return "<unknown>";
    }
}

inline const char* error_message(token_kind kind) {
    switch (kind) {
        case token_kind::error: return "unrecognised character";
        case token_kind::symbol_error: return "malformed symbol";
        case token_kind::number_error: return "malformed number";
        case token_kind::string_error: return "unterminated string literal";
        default: return "";
    }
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
