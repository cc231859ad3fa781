// What one block of the bulk path leaves open for the next.
#pragma once

#include "exprlex/scan/comments.hpp"
#include "exprlex/scan/strings.hpp"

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
