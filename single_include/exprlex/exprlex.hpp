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

// The character an escape pair stands for: an escaped n, r or t is line
// feed, carriage return or tab; any other escaped character stands for itself.
constexpr char escaped(char c) noexcept {
    return c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
}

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

// Writes the characters from itr1 to end with their escapes resolved from
// itr2 on, and returns where the writing ends. Each backslash that begins a
// pair is dropped, and one that ends the characters too. The writing never
// overtakes the reading, so itr2 may be itr1, to resolve them in place. From
// itr2 there must be room for as many characters as from itr1 to end: the
// writing may use all of it, even where the result is shorter.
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
        itr2[at] = escapes.value[in_pair][c];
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

// Resolves backslash escapes in place, as unescape_to does. The string only
// ever shrinks.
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

    // The bytes the token was scanned from, quotes included and only an
    // error's own character, are source_begin() to source_end(); the begin is
    // where a diagnostic points, the end is position() just after the view.
    std::size_t source_begin() const noexcept {
        // A lone final quote is an unterminated literal's own text, not a body.
        const bool body =
            kind == token_kind::string || (kind == token_kind::string_error && text != "'");
        return body ? offset - 1 : offset;
    }
    std::size_t source_end() const noexcept {
        switch (kind) {
            case token_kind::error: return offset + 1;
            case token_kind::string: return offset + text.size() + 1;
            default: return offset + text.size();
        }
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
    text.assign(v.text.data(), v.text.size());
    if (v.kind == token_kind::error && v.text.size() == 1) {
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

// The family of a kind, which highlighters and editors colour by: "error"
// for the failure kinds, "number", "symbol" ('&' and '|' too), "string", and
// "operator" for every other kind a token can have, ';' among them; an empty
// text for none and for a code no token has. Static storage, as above.
const char* kind_family(token_kind kind);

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

namespace detail {

struct block_masks;
struct block_carry;
using classifier = void (*)(const char* p, block_masks& m) noexcept;
struct bulk_access;

// Where the info word of a scanned token keeps whether it is escaped, and its kind.
constexpr unsigned entry_escaped_bit = 56;
constexpr unsigned entry_kind_shift = 57;

// The info word of a token of the given kind and length, not escaped.
constexpr std::uint64_t entry_info(token_kind kind, std::uint64_t length) noexcept {
    return (static_cast<std::uint64_t>(kind) << entry_kind_shift) + length;
}

// The ways a scanner can find its tokens, all with the same result: plain
// takes one character at a time; the others find tokens 64 bytes at a time
// in class masks made by portable code, SSE2 or AVX2.
enum class scan_path : unsigned char { plain, blocks, sse2, avx2 };

// Whether this machine can take a path.
bool path_supported(scan_path path) noexcept;

// The path new scanners take: the fastest this machine supports, unless
// set_scan_path chose another. set_scan_path returns false, and changes
// nothing, for a path the machine cannot take.
scan_path default_scan_path() noexcept;
bool set_scan_path(scan_path path) noexcept;

}  // namespace detail

class scanner {
  public:
    class iterator;

    // A scanner over an empty text.
    scanner() noexcept = default;

    // The text must outlive the scanner and every view it hands out. It need
    // not end in a NUL: no character outside it is ever read.
    explicit scanner(std::string_view text) noexcept : scanner(text, detail::default_scan_path()) {}

    // A scanner that takes the given path, or the plain one when the machine
    // cannot take it; for checking the paths against each other.
    scanner(std::string_view text, detail::scan_path path) noexcept;

    // A copy scans on from where the original stands, independently.
    scanner(const scanner& other) noexcept { *this = other; }
    scanner& operator=(const scanner& other) noexcept;

    // Stores the next token in t and returns true, or returns false once no
    // token is left and leaves t as it was. Scanning goes on after an error
    // token: after an error at the next character, after a number_error at
    // the character that stopped the number; a string_error ends the text.
    bool next(token_view& t) noexcept {
        if (head_ == count_ && !refill()) {
            return false;
        }
        const entry& e = batch_[head_++];
        t.kind = e.kind();
        t.text = std::string_view(e.first, e.length());
        t.offset = static_cast<std::size_t>(e.first - begin_);
        t.escaped = e.escaped();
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
    // A scanned token, waiting in the batch: its first character, and in one
    // word its length, whether it is escaped and its kind, so that writing
    // and reading an entry is two stores and two loads. No text in memory
    // comes near 2^56 bytes, and every kind fits in the top seven bits.
    struct entry {
        static constexpr unsigned escaped_bit = detail::entry_escaped_bit;
        static constexpr unsigned kind_shift = detail::entry_kind_shift;
        static constexpr std::uint64_t length_mask = (std::uint64_t{1} << escaped_bit) - 1;

        const char* first;
        std::uint64_t info;

        entry() noexcept = default;
        entry(const char* first, std::size_t length, token_kind kind, bool escaped) noexcept
            : first(first),
              info(detail::entry_info(kind, length) | std::uint64_t{escaped} << escaped_bit) {}

        std::size_t length() const noexcept { return static_cast<std::size_t>(info & length_mask); }
        token_kind kind() const noexcept { return static_cast<token_kind>(info >> kind_shift); }
        bool escaped() const noexcept { return ((info >> escaped_bit) & 1) != 0; }
    };

    // Tokens are scanned ahead in batches, so that the call per token that a
    // caller makes is a few stores.
    static constexpr unsigned batch_size = 256;

    // Scans the next batch; false when no token is left.
    bool refill() noexcept;

    // The bulk path: tokens found 64 bytes at a time in the class masks of
    // each block, into the batch from n; returns the new count. One copy for
    // each classifier, so that classifying, finding and walking a block are
    // compiled as one for its instruction set.
    template <detail::classifier classify>
    unsigned read_blocks(unsigned n) noexcept;
    // What the bulk path leaves open where it stops, taken on from there.
    entry* finish_open(const detail::block_carry& carry, const char* p, entry* out,
                       bool room) noexcept;
    friend struct detail::bulk_access;
    using bulk_reader = unsigned (*)(scanner& s, unsigned n) noexcept;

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
    // The same, going on from a point in the token that the bulk path has
    // already read up to, with what it found before it.
    void read_symbol(entry& e, const char* from) noexcept;
    void read_number(entry& e, const char* from) noexcept;
    void read_quoted(entry& e, const char* from, bool escape_seen) noexcept;

    bool at_end(const char* p) const noexcept { return p == end_; }

    // The text, and the bulk path's reader; null for the plain path.
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    bulk_reader read_bulk_ = nullptr;

    // Where the scan of the next batch begins. The scanning loops walk a local
    // copy and store it back once, since a store through the member could
    // alias the characters they read.
    const char* cursor_ = nullptr;

    // The batch: tokens scanned ahead, the next one to hand out, and the
    // position before the first of them. Only the entries from head_ to
    // count_ hold tokens; the rest is never read.
    entry batch_[batch_size];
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

// The version of exprlex, for checks at compile time and for messages. This
// is the version's one home: the build, the packages and the tools read it.

#define EXPRLEX_VERSION_MAJOR 1
#define EXPRLEX_VERSION_MINOR 1
#define EXPRLEX_VERSION_PATCH 0
#define EXPRLEX_VERSION_STRING "1.1.0"

// ---- exprlex/exprlex.hpp

// exprlex: a lexical analyser for arithmetic and logical expression text.
// This is the one header a user includes.

// ---- exprlex/detail/blocks.hpp

// Character classes of 64 bytes at once, as bit masks: bit i of each mask
// tells the class of byte i of the block. The scanner's bulk path finds the
// tokens of a block in these masks. One portable classifier, and SSE2 and
// AVX2 forms of it on x86-64, chosen at run time; all give the same masks.
// Beside each, a finder of the closers of comments alone.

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

// ---- exprlex/scan/read_blocks.hpp

// The bulk path: the tokens of 64 bytes at a time, found as two bit masks,
// one of the first and one of the last character of each token, made from
// the block's class masks. The walk then takes one bit of each per token,
// with no branch on what the token is. The plain scanners take every case
// that the masks do not settle, and the last bytes of the text.

namespace exprlex {

namespace detail {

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

#ifdef EXPRLEX_X86_BLOCKS
// The lowest set bit of x, or 64 when x is 0; only for the AVX2 path, since
// every processor with AVX2 has tzcnt, which gives 64 for 0. In asm, as the
// intrinsic would need the instruction set named on every function it is
// inlined through; the xor breaks the wait on the old value of the
// destination that some processors have. Written in both dialects, for
// builds with -masm=intel.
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
    return ~std::uint64_t{0} << i;
}
constexpr std::uint64_t below_bit(unsigned i) noexcept {
    return ~from_bit(i);
}

// Bits i to j, both included; i <= j < 64.
constexpr std::uint64_t bits_between(unsigned i, unsigned j) noexcept {
    return from_bit(i) & (~std::uint64_t{0} >> (63 - j));
}

// The runs of set bits in all whose first bit is in first: adding a run's
// first bit to the run carries through it and clears it, and the carry stops
// on the clear bit after it.
constexpr std::uint64_t runs_from(std::uint64_t all, std::uint64_t first) noexcept {
    return all & ~(all + first);
}

// For each run of set bits in all that holds a bit of marks, the bit just
// after the run: the carry of adding those bits leaves the run there, and
// stray bits it leaves inside are not after any run.
constexpr std::uint64_t after_runs_with(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & ~all;
}

// The bits of marks after the first one in each run of all: adding the marks
// clears a run from its first mark on, but for the later marks.
constexpr std::uint64_t later_in_runs(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & marks & all;
}

// Quotes that no backslash escapes. A run of backslashes escapes the
// character after it when the run is odd: a run's first bit added to it
// carries just past its end, and the run is odd when its first bit and that
// end lie on bits of different parity. The runs that matter lie in a string
// body, and those start after the opening quote, inside the block.
constexpr std::uint64_t unescaped_quotes(std::uint64_t quote, std::uint64_t backslash) noexcept {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t run_starts = backslash & ~(backslash << 1);
    const std::uint64_t even_ends = (backslash + (run_starts & even)) & ~backslash;
    const std::uint64_t odd_ends = (backslash + (run_starts & ~even)) & ~backslash;
    const std::uint64_t escaped = (even_ends & ~even) | (odd_ends & even);
    return quote & ~escaped;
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

// a when take holds, else b, by masks: compilers make a branch of the plain
// choice, which mispredicts where the choice follows the text.
template <class T>
inline T* choose(bool take, T* a, T* b) noexcept {
    const std::uintptr_t mask = 0 - static_cast<std::uintptr_t>(take);
    return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(a) & mask) |
                                (reinterpret_cast<std::uintptr_t>(b) & ~mask));
}

// Pairs taken greedily from the left: in a chain of overlapping candidates,
// every other one from the first.
inline std::uint64_t greedy_pairs(std::uint64_t candidates) noexcept {
    std::uint64_t taken = 0;
    while (candidates != 0) {
        const unsigned i = low_bit(candidates);
        taken |= std::uint64_t{1} << i;
        candidates &= i < 62 ? from_bit(i + 2) : 0;
    }
    return taken;
}

// What the walk needs to know of a token from its first character, and its
// second for a pair.
struct start_info {
    // The info word of the token's entry, less the distance from its first
    // to its last character: the kind, and the length that distance leaves
    // out: 1, but -1 for a string, which leaves both quotes out, and 2 for an
    // error, whose view takes the character after it too. A string is at
    // least two characters, so the sum never borrows from the kind.
    std::uint64_t info = 0;
    // 1 for a quote: the view is the body, from the character after it.
    std::uint64_t inner = 0;
};

constexpr unsigned pair_key(unsigned char c0, unsigned char c1) noexcept {
    return (c0 & 7u) | ((c1 & 3u) << 3);
}

struct bulk_tables {
    start_info start[256];
    // The info word of each pair, by a key of the low bits of both
    // characters, which differs for each of the eight pairs.
    std::uint64_t pairs[32];

    constexpr bulk_tables() noexcept : start(), pairs() {
        for (unsigned c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            start_info& s = start[c];
            if (chars::is_alpha(ch)) {
                s.info = entry_info(token_kind::symbol, 1);
            } else if (chars::is_decimal(ch) || ch == '.') {
                s.info = entry_info(token_kind::number, 1);
            } else if (ch == '\'') {
                s.info = entry_info(token_kind::string, 0) - 1;
                s.inner = 1;
            } else if (chars::is_operator_start(ch)) {
                s.info = entry_info(operator_kind(ch), 1);
            } else {
                s.info = entry_info(token_kind::error, 2);
            }
        }
        const char all[][2] = {{'<', '='}, {'>', '='}, {'<', '>'}, {'!', '='},
                               {'=', '='}, {':', '='}, {'<', '<'}, {'>', '>'}};
        for (const auto& pair : all) {
            pairs[pair_key(static_cast<unsigned char>(pair[0]),
                           static_cast<unsigned char>(pair[1]))] =
                entry_info(pair_kind(pair[0], pair[1]), 2);
        }
    }
};

inline constexpr bulk_tables bulk{};

// What goes on from one block into the next: a comment or a string that
// the block leaves open.
struct block_carry {
    enum open_kind : unsigned char { none, line_comment, block_comment, string, name, number };
    open_kind open = none;
    // Where it began: a comment's first character, a string's opening quote,
    // the first character of a name or a number.
    const char* start = nullptr;
    // The next block's first byte belongs to the opener of a block comment.
    bool skip = false;
    // A block comment's last byte so far is a '*' that the next block's
    // first byte, a '/', closes.
    bool star = false;
    // A string's body so far ends in an odd run of backslashes, which
    // escapes the next byte.
    bool escape = false;
    // A string's body so far holds a backslash.
    bool escaped = false;
};

// How the scan goes on where a block's tokens stop. A word's step is name,
// plus one for a number, plus two for one that starts with '_'.
enum class block_step : unsigned char {
    // With the next block.
    next_block,
    // A name or a number that goes on past the block, scanned as such.
    name,
    number,
    // One step of the plain scanner.
    plain,
};

// The tokens of one block, as masks.
struct block_tokens {
    // The first and the last character of each token, in order, one of each.
    std::uint64_t first;
    std::uint64_t last;
    // Two-character operators, by their first character.
    std::uint64_t pairs;
    // Strings with a backslash in the body, by their closing quote.
    std::uint64_t escaped;
    // The tokens end before this bit, where step takes over; 64 when the
    // next block does.
    unsigned limit;
    block_step step;
    // A string that an earlier block left open and this one closes: its
    // opening quote, where in this block its closing quote is, and whether
    // its body holds a backslash.
    const char* closed_string;
    unsigned closed_at;
    bool closed_escaped;
    // A name or a number that an earlier block left open and this one ends:
    // its first character and kind, and where in this block it ends; or, in
    // plain_word, one the masks do not settle, for the plain scanner.
    const char* closed_word;
    token_kind closed_kind;
    unsigned closed_word_end;
    const char* plain_word;
    // Where the next block begins: the limit, or the block's end when a word
    // there goes on into the next one, or just after a comment open there.
    std::size_t advance;
};

// The block's work is inlined into each copy of the walk, so that its masks
// stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define EXPRLEX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define EXPRLEX_ALWAYS_INLINE inline
#endif

// Moves q past the end of the comment that carry holds open, looking only
// for its closer, 64 bytes at a time while a block's reach is left; if it
// goes on past them, carry says so.
template <classifier classify>
EXPRLEX_ALWAYS_INLINE const char* skip_open_comment(const char* q, const char* end,
                                                    block_carry& carry) noexcept {
    const bool line = carry.open == block_carry::line_comment;
    for (; end - q >= static_cast<std::ptrdiff_t>(block_reach); q += 64) {
        const std::uint64_t found = path_of<classify>::comment_closers(q, line);
        // Bit k when the comment's last byte is byte k: a block comment's '/'
        // is the byte after its '*', the first byte when the last block ended
        // on the '*'; with skip, the first byte is the opener's own '*',
        // which closes nothing.
        const std::uint64_t close = line ? found
                                         : ((carry.skip ? found & ~std::uint64_t{1} : found) << 1) |
                                               std::uint64_t{carry.star};
        carry.skip = false;
        if (close != 0) {
            carry.open = block_carry::none;
            return q + low_bit(close) + 1;
        }
        carry.star = !line && (found >> 63) != 0;
    }
    return q;
}

// The strings and comments of a block, one after the other: a string that
// an earlier block left open, as carry says, then each opener outside the
// ones before it, whose closer is found in the masks. A comment open at the
// block's end is skipped to its closer here, so that the next block begins
// after it, and no block begins inside one. Marks in inside every bit
// in one, in first and last the quotes of each string, in escaped the
// closing quote of each string whose body holds a backslash, and leaves in
// carry what the block leaves open. False when the block is inside a string
// from end to end.
template <classifier classify>
EXPRLEX_ALWAYS_INLINE bool find_regions(const char* p, const block_masks& m, std::uint64_t openers,
                                        const char* end, block_carry& carry, block_tokens& t,
                                        std::uint64_t& inside, std::uint64_t& first,
                                        std::uint64_t& last, std::uint64_t& escaped) noexcept {
    constexpr std::uint64_t all = ~std::uint64_t{0};
    // The '/' of each "*/", when it lies in the block.
    const std::uint64_t closers = m.closer_star << 1;

    if (m.quote == 0 && carry.open != block_carry::string &&
        ((m.closer_star & (m.block_slash << 1)) | (closers & m.block_slash)) == 0) {
        // Only comments, and no "/*/" or "*/*", where the middle byte may
        // belong to either of two comments: only a scan in order tells.
        const std::uint64_t line_open = m.hash | (m.comment_slash & ~m.block_slash);
        const std::uint64_t block_open = m.block_slash;
        // Line comments as if there were no other: in each line, from its
        // first opener to its line feed. Subtracting a line's first bit from
        // the openers and line feeds borrows up to the first of them, and
        // subtracting an opener from the line feeds borrows up to the next.
        const std::uint64_t lines = (m.line_feed << 1) | 1;
        const std::uint64_t line_y = line_open | m.line_feed;
        const std::uint64_t line_starts = (line_y ^ (line_y - lines)) & line_open;
        const std::uint64_t line_regions = m.line_feed ^ (m.line_feed - line_starts);
        // Block comments as if there were no other, the same way between
        // closers.
        const std::uint64_t stretches = (closers << 1) | 1;
        const std::uint64_t block_y = block_open | closers;
        const std::uint64_t block_starts = (block_y ^ (block_y - stretches)) & block_open;
        const std::uint64_t block_regions = closers ^ (closers - block_starts);
        // Both hold when no comment begins inside one of the other kind.
        if ((line_starts & block_regions) == 0 && (block_starts & line_regions) == 0) {
            inside |= line_regions | block_regions;
            if ((line_regions >> 63) != 0 && (m.line_feed >> 63) == 0) {
                carry.open = block_carry::line_comment;
                carry.start = p + high_bit(line_starts);
            } else if ((block_regions >> 63) != 0 && (closers >> 63) == 0) {
                const unsigned o = high_bit(block_starts);
                carry.open = block_carry::block_comment;
                carry.start = p + o;
                // The opener's own '*' closes nothing.
                carry.star = (m.closer_star >> 63) != 0 && o + 1 < 63;
                carry.skip = o == 63;
            } else {
                return true;
            }
            // The next block begins after the comment, which is skipped here,
            // where whether the block ends in one is known.
            t.advance =
                static_cast<std::size_t>(skip_open_comment<classify>(p + 64, end, carry) - p);
            return true;
        }
    }

    // Backslashes in a string body left open: an odd run before the block
    // escapes its first byte, a quote or the first of more backslashes.
    std::uint64_t backslash = m.backslash;
    std::uint64_t escaped_first = 0;
    if (carry.open == block_carry::string && carry.escape) {
        if ((backslash & 1) != 0) {
            backslash &= ~std::uint64_t{1};
        } else {
            escaped_first = 1;
        }
    }
    const std::uint64_t quotes = unescaped_quotes(m.quote, backslash) & ~escaped_first;
    // Whether an odd run of backslashes ends the block: the run that reaches
    // the last bit begins just above the highest clear bit.
    const bool odd_run_at_end = (backslash >> 63) != 0 &&
                                ((64 - (~backslash == 0 ? 0 : high_bit(~backslash) + 1)) & 1) != 0;
    // Only strings: each unescaped quote opens or closes one, so the parity
    // of the quotes up to a bit tells whether it is in a string, from its
    // opening quote to the end of its body. That holds while every quote
    // taken as escaped lies in a string: a backslash outside one is an
    // error, and the quote after it opens a string.
    const bool open_before = carry.open == block_carry::string;
    const std::uint64_t in_string = prefix_xor(quotes) ^ (open_before ? all : 0);
    if ((openers & ~m.quote) == 0 && (m.quote & ~quotes & ~in_string) == 0) {
        if (in_string == all) {
            // Nothing but the body of a string, which may open on the first bit.
            if (!open_before) {
                carry.open = block_carry::string;
                carry.start = p;
                carry.escaped = false;
            }
            carry.escape = odd_run_at_end;
            carry.escaped = carry.escaped || m.backslash != 0;
            return false;
        }
        const std::uint64_t opening = quotes & in_string;
        std::uint64_t closing = quotes & ~in_string;
        inside |= in_string | closing;
        // A run of the mask is a string's quote and body; the bit after it
        // is its closing quote.
        const std::uint64_t with_backslash = after_runs_with(in_string, m.backslash);
        if (open_before) {
            const unsigned c = low_bit(closing);
            t.closed_string = carry.start;
            t.closed_at = c;
            t.closed_escaped = carry.escaped || (m.backslash & below_bit(c)) != 0;
            closing &= closing - 1;
            carry.open = block_carry::none;
        }
        if ((in_string >> 63) != 0) {
            // The last string is open at the end of the block.
            const unsigned o = high_bit(opening);
            carry.open = block_carry::string;
            carry.start = p + o;
            carry.escape = odd_run_at_end;
            carry.escaped = (m.backslash & from_bit(o)) != 0;
            first |= opening & below_bit(o);
        } else {
            first |= opening;
        }
        last |= closing;
        escaped |= with_backslash & closing;
        return true;
    }

    unsigned from = 0;
    if (open_before) {
        if (quotes == 0) {
            // Nothing but the string's body.
            carry.escape = odd_run_at_end;
            carry.escaped = carry.escaped || m.backslash != 0;
            return false;
        }
        const unsigned c = low_bit(quotes);
        inside |= bits_between(0, c);
        t.closed_string = carry.start;
        t.closed_at = c;
        t.closed_escaped = carry.escaped || (m.backslash & below_bit(c)) != 0;
        carry.open = block_carry::none;
        from = c + 1;
    }

    for (std::uint64_t next = from < 64 ? openers & from_bit(from) : 0; next != 0;) {
        const unsigned o = low_bit(next);
        // Which kind of opener, told apart by masks: they come in any order.
        const std::uint64_t quote = 0 - std::uint64_t{p[o] == '\''};
        const std::uint64_t block =
            0 - static_cast<std::uint64_t>((p[o] == '/') & (p[o + 1] == '*'));
        const std::uint64_t rest = o < 63 ? from_bit(o + 1) : 0;
        const std::uint64_t close = (quotes & rest & quote) |
                                    ((o <= 60 ? closers & from_bit(o + 3) : 0) & block) |
                                    (m.line_feed & rest & ~quote & ~block);
        if (close == 0) {
            // Open at the end of the block.
            inside |= from_bit(o);
            carry.start = p + o;
            carry.skip = false;
            if (quote != 0) {
                carry.open = block_carry::string;
                carry.escape = odd_run_at_end;
                carry.escaped = (m.backslash & rest) != 0;
            } else if (block != 0) {
                carry.open = block_carry::block_comment;
                // The opener's own '*' closes nothing.
                carry.star = (m.closer_star >> 63) != 0 && o + 1 < 63;
                carry.skip = o == 63;
            } else {
                carry.open = block_carry::line_comment;
            }
            if (quote == 0) {
                t.advance =
                    static_cast<std::size_t>(skip_open_comment<classify>(p + 64, end, carry) - p);
            }
            break;
        }
        const unsigned c = low_bit(close);
        const std::uint64_t span = bits_between(o, c);
        inside |= span;
        first |= (std::uint64_t{1} << o) & quote;
        last |= (std::uint64_t{1} << c) & quote;
        escaped |= (std::uint64_t{1} << c) & quote & (0 - std::uint64_t{(m.backslash & span) != 0});
        next = c < 63 ? openers & from_bit(c + 1) : 0;
    }
    return true;
}

// Finds the tokens of the block that begins at p, which an earlier block may
// have left in a string, a name or a number, as carry says; leaves in carry
// what this block leaves open. The text ends at end.
template <classifier classify>
EXPRLEX_ALWAYS_INLINE void find_tokens(const char* p, const block_masks& m, const char* end,
                                       block_carry& carry, block_tokens& t) noexcept {
    constexpr std::uint64_t all = ~std::uint64_t{0};
    t.closed_string = nullptr;
    t.closed_at = 0;
    t.closed_escaped = false;
    t.closed_word = nullptr;
    t.closed_kind = token_kind::none;
    t.closed_word_end = 0;
    t.plain_word = nullptr;
    t.first = 0;
    t.last = 0;
    t.pairs = 0;
    t.escaped = 0;
    t.limit = 64;
    t.advance = 64;
    t.step = block_step::next_block;

    // A name or a number that the last block left open goes on through this
    // block's first run of word characters: a name with letters, digits and
    // '_', a number with digits; anything else in it is for the plain
    // scanner, from the word's start.
    std::uint64_t inside = 0;
    // A sign after such a name joins no number.
    std::uint64_t unjoined = 0;
    if (carry.open == block_carry::name || carry.open == block_carry::number) {
        const bool name = carry.open == block_carry::name;
        const std::uint64_t run = (m.word & 1) != 0 ? runs_from(m.word, 1) : 0;
        const std::uint64_t allowed = name ? m.word & ~m.dot : m.number_start & ~m.dot;
        if ((run & ~allowed) != 0) {
            t.plain_word = carry.start;
            t.limit = 0;
            t.advance = 0;
            carry.open = block_carry::none;
            return;
        }
        if (run == all) {
            // The word goes on through the whole block.
            return;
        }
        t.closed_word = carry.start;
        t.closed_kind = name ? token_kind::symbol : token_kind::number;
        t.closed_word_end = run == 0 ? 0 : low_bit(~run);
        inside = run;
        unjoined = name ? std::uint64_t{1} << t.closed_word_end : 0;
        carry.open = block_carry::none;
    }

    const std::uint64_t openers = (m.quote | m.hash | m.comment_slash) & ~inside;
    std::uint64_t string_first = 0;
    std::uint64_t string_last = 0;
    std::uint64_t escaped = 0;
    if ((openers != 0 || carry.open != block_carry::none) &&
        !find_regions<classify>(p, m, openers, end, carry, t, inside, string_first, string_last,
                                escaped)) {
        return;
    }

    const std::uint64_t number_start = m.number_start;
    // A sign after an exponent letter after a digit or '.' belongs to the number.
    const std::uint64_t joined_sign = m.sign & (m.exponent << 1) & (number_start << 2) & ~unjoined;
    const std::uint64_t word = m.word | joined_sign;
    const std::uint64_t word_first = word & ~(word << 1);
    const std::uint64_t word_last = word & ~(word >> 1);

    // Operators: each character but the second of a pair begins one, and
    // each but the first of a pair ends one. Pairs overlap only in chains
    // such as "<<=", rare enough to take one by one.
    std::uint64_t pairs = m.pair & ~inside;
    if ((pairs & (pairs << 1)) != 0) {
        pairs = greedy_pairs(pairs);
    }
    // Every other character outside strings and comments is a token of its
    // own, an operator or an error; a sign joined to a number is in a word.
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
        word_goes_on = step == block_step::name     ? (part & (m.dot | joined_sign)) == 0
                       : step == block_step::number ? (part & ~(number_start & ~m.dot)) == 0
                                                    : false;
    }
    if ((pairs >> 63) != 0 && limit > 63) {
        limit = 63;
        step = block_step::plain;
    }

    // Words the masks do not settle: a word that starts with '_' (an error,
    // then a fresh start), a name with a '.' or a sign in it (it ends there),
    // and a number with a letter but one exponent letter, a second '.', a
    // '.' after the letter, the letter last, or a sign after its sign. Only
    // a block with a '.', a '_' first, a joined sign or a number has any.
    const std::uint64_t number_firsts = outside_firsts & number_start;
    if ((((m.dot | joined_sign) & word) | (outside_firsts & m.underscore) | number_firsts) != 0) {
        const std::uint64_t names = runs_from(word, word_first & ~number_start & ~m.underscore);
        const std::uint64_t numbers = runs_from(word, word_first & number_start);
        const std::uint64_t after_exponent = word & ~(word + (m.exponent & numbers));
        const std::uint64_t marks =
            (word_first & m.underscore) | (names & (m.dot | joined_sign)) |
            (numbers & ((m.word & ~number_start & ~m.exponent) | (m.exponent & word_last))) |
            later_in_runs(word, m.dot) | later_in_runs(word, m.exponent & numbers) |
            (m.dot & after_exponent) | (joined_sign & word_last & (m.sign >> 1));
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
    if (limit < 64 && carry.open != block_carry::none && carry.start >= p + limit) {
        // The plain scanner takes it from the limit on.
        carry.open = block_carry::none;
    }
    if (word_goes_on && step != block_step::plain) {
        carry.open = step == block_step::name ? block_carry::name : block_carry::number;
        carry.start = p + limit;
        step = block_step::next_block;
        t.advance = 64;
    } else if (limit < 64) {
        t.advance = limit;
    }
    const std::uint64_t keep = limit < 64 ? below_bit(limit) : all;
    t.first = (outside_firsts | (single & ~(pairs << 1)) | string_first) & keep;
    t.last = ((word_last & ~inside) | (single & ~pairs) | string_last) & keep;
    t.pairs = pairs;
    t.escaped = escaped;
    t.limit = limit;
    t.step = step;
}

}  // namespace detail

// Called only with p where the bulk path stopped, inside what carry holds
// open: a comment, or a token that goes on into the text's last bytes,
// which the plain scanners take on from p, not from its start again. With
// no room in the batch for it, the next call scans the token again from its
// start. Kept out of the bulk loop, which runs as fast without it.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline scanner::entry*
scanner::finish_open(const detail::block_carry& carry, const char* p, entry* out,
                     bool room) noexcept {
    using detail::block_carry;
    if (carry.open == block_carry::line_comment || carry.open == block_carry::block_comment) {
        // A '*' that ended the last block may close it with a '/' at p; the
        // opener's own '*' closes nothing.
        const bool line = carry.open == block_carry::line_comment;
        const char* from = line || !(carry.skip || carry.star) ? p : carry.skip ? p + 1 : p - 1;
        cursor_ = find_closer(from, line ? 1 : 2);
        if (!at_end(cursor_)) {
            cursor_ += line ? 1 : 2;
        }
        return out;
    }
    cursor_ = carry.start;
    if (!room) {
        return out;
    }
    if (carry.open == block_carry::string) {
        // Past the byte that an odd run of backslashes escapes.
        read_quoted(*out, carry.escape ? p + 1 : p, carry.escaped);
    } else if (carry.open == block_carry::name) {
        read_symbol(*out, p);
    } else {
        read_number(*out, p);
    }
    return out + 1;
}

// Called only with at least block_reach characters left from the cursor,
// which stands between tokens. Scans block by block into the batch from n
// while block_reach characters remain and the batch has room for a block's
// tokens; returns the new count.
template <detail::classifier classify>
EXPRLEX_ALWAYS_INLINE unsigned scanner::read_blocks(unsigned n) noexcept {
    using namespace detail;
    const char* p = cursor_;
    entry* out = batch_ + n;
    // A block holds at most 64 tokens, one more may close from before it,
    // its walk writes up to three entries more, and a step after it adds one.
    entry* const room = batch_ + batch_size - 69;
    block_carry carry;
    while (out <= room && end_ - p >= static_cast<std::ptrdiff_t>(block_reach)) {
        block_masks m;
        classify(p, m);
        block_tokens t;
        find_tokens<classify>(p, m, end_, carry, t);
        if (t.plain_word != nullptr) {
            // A word from an earlier block that the masks do not settle.
            cursor_ = t.plain_word;
            if (read_next_token(*out)) {
                ++out;
            }
            p = cursor_;
            continue;
        }
        if (t.closed_word != nullptr) {
            *out++ = {t.closed_word,
                      static_cast<std::size_t>(p + t.closed_word_end - t.closed_word),
                      t.closed_kind, false};
        }
        if (t.closed_string != nullptr) {
            const char* body = t.closed_string + 1;
            *out++ = {body, static_cast<std::size_t>(p + t.closed_at - body), token_kind::string,
                      t.closed_escaped};
        }
        entry* const block_first = out;
        // Four tokens at a time, so that the loop's end is mispredicted at
        // most once in four tokens: past the last token the masks are empty,
        // their lowest bit is taken as the last one of the block (with
        // tzcnt, as the byte after it, which the block's reach takes in),
        // and the entries so written are never handed out.
        const unsigned count = bit_count(t.first);
        std::uint64_t first = t.first;
        std::uint64_t last = t.last;
        for (entry* e = out; e < out + count; e += 4) {
            for (unsigned k = 0; k < 4; ++k) {
                constexpr std::uint64_t top = std::uint64_t{1} << 63;
                unsigned i = 0;
                unsigned j = 0;
#ifdef EXPRLEX_X86_BLOCKS
                if constexpr (path_of<classify>::has_tzcnt) {
                    i = low_bit_or_64(first);
                    j = low_bit_or_64(last);
                } else
#endif
                {
                    i = low_bit(first | top);
                    j = low_bit(last | top);
                }
                first &= first - 1;
                last &= last - 1;
                const start_info& s = bulk.start[static_cast<unsigned char>(p[i])];
                e[k].first = p + i + s.inner;
                e[k].info = s.info + (j - i);
            }
        }
        out += count;
        // Pairs and strings with escapes are few: their tokens are mended
        // afterwards, found by counting the tokens before them. Many texts
        // have blocks with no pair in them, one after the other. Of those
        // that have, the first three pairs go without a branch: when there
        // are fewer, the slots left over write the entry just past the
        // block's tokens, which is never handed out as it stands.
        std::uint64_t pairs = t.pairs & t.first;
        if (pairs != 0) {
            for (unsigned k = 0; k < 3; ++k) {
                constexpr std::uint64_t top = std::uint64_t{1} << 63;
                const unsigned i = low_bit(pairs | top);
                entry& e =
                    *choose(pairs != 0, block_first + bit_count(t.first & below_bit(i)), out);
                e.info = bulk.pairs[pair_key(static_cast<unsigned char>(p[i]),
                                             static_cast<unsigned char>(p[i + 1]))];
                pairs &= pairs - 1;
            }
            for (; pairs != 0; pairs &= pairs - 1) {
                const unsigned i = low_bit(pairs);
                block_first[bit_count(t.first & below_bit(i))].info = bulk.pairs[pair_key(
                    static_cast<unsigned char>(p[i]), static_cast<unsigned char>(p[i + 1]))];
            }
        }
        for (std::uint64_t escaped = t.escaped & t.last; escaped != 0; escaped &= escaped - 1) {
            block_first[bit_count(t.last & below_bit(low_bit(escaped)))].info |=
                std::uint64_t{1} << entry::escaped_bit;
        }
        p += t.advance;
        if (t.step == block_step::next_block) {
            continue;
        }
        // A token that the masks leave, scanned from where they stopped.
        cursor_ = p;
        if (t.step == block_step::name) {
            read_symbol(*out++);
        } else if (t.step == block_step::number) {
            read_number(*out++);
        } else if (read_next_token(*out)) {
            ++out;
        }
        p = cursor_;
    }
    cursor_ = p;
    if (carry.open != block_carry::none) {
        out = finish_open(carry, p, out, out <= room);
    }
    return static_cast<unsigned>(out - batch_);
}

namespace detail {

// The bulk path for each classifier, each compiled for its instruction set.
struct bulk_access {
    static unsigned portable(scanner& s, unsigned n) noexcept {
        return s.read_blocks<classify_portable>(n);
    }
#ifdef EXPRLEX_X86_BLOCKS
    // Each on a cache line of its own: where the linker would put them, the
    // alignment of their loops, and so their speed, changed by a few percent
    // with unrelated code elsewhere.
    __attribute__((aligned(64))) static unsigned sse2(scanner& s, unsigned n) noexcept {
        return s.read_blocks<classify_sse2>(n);
    }
    // Every processor with AVX2 has these bit instructions too.
    __attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64))) static unsigned avx2(
        scanner& s, unsigned n) noexcept {
        return s.read_blocks<classify_avx2>(n);
    }
#endif
};

}  // namespace detail

}  // namespace exprlex

#undef EXPRLEX_ALWAYS_INLINE

// ---- exprlex/scan/read_number.hpp

// Numbers: digits with at most one '.', and exponent letters with a sign.

namespace exprlex {

// Called only on a decimal digit or '.'.
inline void scanner::read_number(entry& e) noexcept {
    read_number(e, cursor_);
}

// Called only with nothing but decimal digits from the cursor up to from.
inline void scanner::read_number(entry& e, const char* from) noexcept {
    const char* start = cursor_;
    const char* p = from;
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

    read_quoted(e, body_begin, false);
}

// Called only on a single quote, with from in the body after it and no
// backslash before from that escapes from; escape_seen tells whether the
// body holds a backslash before from.
inline void scanner::read_quoted(entry& e, const char* from, bool escape_seen) noexcept {
    const char* body_begin = cursor_ + 1;
    const char* p = from;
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
    read_symbol(e, cursor_ + 1);
}

// Called only on a letter, with only letters, digits and '_' after it up to from.
inline void scanner::read_symbol(entry& e, const char* from) noexcept {
    const char* start = cursor_;
    // Letters, digits and '_' continue a symbol.
    const char* p = detail::skip_run(from, end_, detail::name_run8,
                                     [](char c) { return chars::is_alnum(c) || c == '_'; });
    cursor_ = p;
    e = {start, static_cast<std::size_t>(p - start), token_kind::symbol, false};
}

}  // namespace exprlex

// ---- exprlex/scanner.cpp

namespace exprlex {

namespace scanner_local {

// Every kind a token can have fits in the seven bits an entry keeps for it:
// the operators' kinds are their own codes, all below 128, and greater is the
// largest of the named kinds.
constexpr bool kinds_fit_entries() noexcept {
    for (unsigned c = 0; c < 256; ++c) {
        if (static_cast<std::uint64_t>(operator_kind(static_cast<char>(c))) >=
            (std::uint64_t{1} << (64 - detail::entry_kind_shift))) {
            return false;
        }
    }
    return static_cast<std::uint64_t>(token_kind::greater) <
           (std::uint64_t{1} << (64 - detail::entry_kind_shift));
}
static_assert(kinds_fit_entries(), "a token kind does not fit in a batch entry");

using bulk_reader = unsigned (*)(scanner& s, unsigned n) noexcept;

inline bulk_reader reader_for(detail::scan_path path) noexcept {
    switch (path) {
        case detail::scan_path::plain: return nullptr;
        case detail::scan_path::blocks: return detail::bulk_access::portable;
#ifdef EXPRLEX_X86_BLOCKS
        case detail::scan_path::sse2: return detail::bulk_access::sse2;
        case detail::scan_path::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")
                       ? detail::bulk_access::avx2
                       : nullptr;
#else
        default: return nullptr;
#endif
    }
    return nullptr;
}

// The fastest path this machine supports.
inline detail::scan_path best_path() noexcept {
#ifdef EXPRLEX_X86_BLOCKS
    if (reader_for(detail::scan_path::avx2) != nullptr) {
        return detail::scan_path::avx2;
    }
    return detail::scan_path::sse2;
#else
    return detail::scan_path::blocks;
#endif
}

inline std::atomic<detail::scan_path>& chosen_path() noexcept {
    static std::atomic<detail::scan_path> path{best_path()};
    return path;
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
    chosen_path().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace detail

inline scanner::scanner(std::string_view text, detail::scan_path path) noexcept
           : begin_(text.data()),
             end_(text.data() + text.size()),
             read_bulk_(reader_for(path)),
             cursor_(text.data()) {}

inline scanner& scanner::operator=(const scanner& other) noexcept {
    begin_ = other.begin_;
    end_ = other.end_;
    read_bulk_ = other.read_bulk_;
    cursor_ = other.cursor_;
    // Only the tokens still waiting are worth copying, to the same places.
    for (unsigned i = other.head_; i < other.count_; ++i) {
        batch_[i] = other.batch_[i];
    }
    if (other.head_ > 0) {
        // The position after the last token handed out is derived from it.
        batch_[other.head_ - 1] = other.batch_[other.head_ - 1];
    }
    head_ = other.head_;
    count_ = other.count_;
    batch_position_ = other.batch_position_;
    return *this;
}

inline std::size_t scanner::position() const noexcept {
    if (head_ == 0) {
        return batch_position_;
    }
    // Just after the characters the last token was scanned from.
    const entry& e = batch_[head_ - 1];
    const token_view last{e.kind(), std::string_view(e.first, e.length()),
                          static_cast<std::size_t>(e.first - begin_), e.escaped()};
    return last.source_end();
}

inline bool scanner::refill() noexcept {
    batch_position_ = position();
    head_ = 0;
    unsigned n = 0;
    if (read_bulk_ != nullptr &&
        end_ - cursor_ >= static_cast<std::ptrdiff_t>(detail::block_reach)) {
        n = read_bulk_(*this, 0);
    }
    // The last characters, and all of them on the plain path.
    if (read_bulk_ == nullptr ||
        end_ - cursor_ < static_cast<std::ptrdiff_t>(detail::block_reach)) {
        while (n < batch_size && !at_end(cursor_) && read_next_token(batch_[n])) {
            ++n;
        }
    }
    count_ = n;
    if (n == 0) {
        // Only blanks and comments were left.
        batch_position_ = static_cast<std::size_t>(end_ - begin_);
    }
    return n != 0;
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
    std::string value(body.size(), '\0');
    char* const out = &value[0];
    value.resize(static_cast<std::size_t>(
        chars::unescape_to(out, body.data(), body.data() + body.size()) - out));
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

inline const char* kind_family(token_kind kind) {
    if (is_failure(kind)) {
        return "error";
    }
    switch (kind) {
        case token_kind::none: return "";
        case token_kind::number: return "number";
        case token_kind::symbol: return "symbol";
        case token_kind::string: return "string";
        default:
            // The operators, end_of_input among them; any other code is no kind.
            return std::strcmp(kind_name(kind), "<unknown>") == 0 ? "" : "operator";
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
