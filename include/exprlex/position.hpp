// Line and column of an offset, for diagnostics.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "exprlex/text_units.hpp"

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
