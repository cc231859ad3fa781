// The token record: what the lexer produces for each piece of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "exprlex/chars.hpp"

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
