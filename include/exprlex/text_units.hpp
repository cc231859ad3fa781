// Counting a text in bytes, code points or UTF-16 units, by one rule for
// bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

}  // namespace exprlex
