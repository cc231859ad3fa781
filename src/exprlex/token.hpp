// The token record: what the lexer produces for each piece of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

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

    // True for the failure kinds error, symbol_error, number_error and string_error.
    bool is_failure() const { return is_failure_kind(kind); }

  private:
    static constexpr bool is_failure_kind(token_kind k) {
        return k >= token_kind::error && k <= token_kind::string_error;
    }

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
    return assign_range(is_failure_kind(k) ? k : token_kind::error, first, last, base);
}

inline token& token::assign_string(const std::string& value, std::size_t at) {
    kind = token_kind::string;
    text = value;
    offset = at;
    return *this;
}

}  // namespace exprlex
