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
    unit_map(std::string_view text, text_unit unit) noexcept : text_(text), unit_(unit) {}

    /// The units before byte offset. An offset past the end is taken as the
    /// end; an offset inside a well-formed sequence counts its character
    /// whole. Offsets taken in non-decreasing order cost the bytes between
    /// them; a smaller one starts again from the first byte.
    std::size_t operator()(std::size_t offset) noexcept {
        // A step of up to eight ASCII bytes ahead, as from one token to the
        // next, is counted here; any other goes the whole way.
        if (offset >= position_ && unit_ != text_unit::bytes) {
            const std::size_t step = offset - position_;
            if (step == 0) {
                return units_;
            }
            if (step <= 8 && text_.size() - position_ >= 8 && ascii_prefix(step)) {
                position_ = offset;
                units_ += step;
                last_start_ = offset - 1;
                return units_;
            }
        }
        return walk(offset);
    }

  private:
    // Whether the first step (1 to 8) of the eight bytes at position_ are ASCII.
    bool ascii_prefix(std::size_t step) const noexcept {
        const auto* const p = reinterpret_cast<const unsigned char*>(text_.data()) + position_;
        const std::uint64_t word = detail::load_low_first(p);
        const std::uint64_t first =
            step == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * step)) - 1;
        return (word & first & 0x8080808080808080u) == 0;
    }

    // The units before offset, from where the map stands or from the start.
    std::size_t walk(std::size_t offset) noexcept;
    // Counts the characters from position_ that begin before offset, but
    // for the last few bytes of the text.
    void walk_words(std::size_t offset) noexcept;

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
