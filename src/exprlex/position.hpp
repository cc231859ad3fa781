// Line and column of an offset, for diagnostics.
#pragma once

#include <cstddef>
#include <string>

namespace exprlex {

// A 1-based line and column. A line feed ends a line; the column counts bytes.
struct position {
    std::size_t line = 1;
    std::size_t column = 1;
};

// Where offset falls in text. An offset past the end is taken as the end, so
// the end token's offset gives the position just after the last character.
// Linear in the offset; allocates nothing.
position locate(const std::string& text, std::size_t offset);

}  // namespace exprlex
