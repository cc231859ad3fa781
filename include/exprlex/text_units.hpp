// Counting a text in bytes, code points or UTF-16 units, by one rule for
// bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace exprlex {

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
    unit_map(std::string_view text, text_unit unit) noexcept : text_(text), unit_(unit) {}

    /// The units before byte offset. An offset past the end is taken as the
    /// end; an offset inside a well-formed sequence counts its character
    /// whole. Offsets taken in non-decreasing order cost the bytes between
    /// them; a smaller one starts again from the first byte.
    std::size_t operator()(std::size_t offset) noexcept;

  private:
    std::string_view text_;
    text_unit unit_;
    /// Bytes counted so far; always at the end of a character.
    std::size_t position_ = 0;
    /// The units of those bytes.
    std::size_t units_ = 0;
    /// Where the last character counted began.
    std::size_t last_start_ = 0;
};

}  // namespace exprlex
