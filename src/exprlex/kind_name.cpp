#include "exprlex/kind_name.hpp"

#include <cstdint>
#include <cstring>

namespace exprlex {

const char* kind_name(token_kind kind) {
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
        case token_kind::comment: return "comment";
        case token_kind::blank: return "blank";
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

// A kind that is not one of the four failures gives an empty string, not null.
const char* error_message(token_kind kind) {
    if (kind == token_kind::error) {
        return "unrecognised character";
    }
    if (kind == token_kind::symbol_error) {
        return "malformed symbol";
    }
    if (kind == token_kind::number_error) {
        return "malformed number";
    }
    return kind == token_kind::string_error ? "unterminated string literal" : "";
}

const char* kind_family(token_kind kind) {
    if (is_failure(kind)) {
        return "error";
    }
    if (kind == token_kind::number || kind == token_kind::symbol || kind == token_kind::string ||
        kind == token_kind::comment || kind == token_kind::blank) {
        return kind_name(kind);
    }
    // The operators, end_of_input among them; none and any other code is no kind.
    if (kind == token_kind::none || std::strcmp(kind_name(kind), "<unknown>") == 0) {
        return "";
    }
    return "operator";
}

}  // namespace exprlex
