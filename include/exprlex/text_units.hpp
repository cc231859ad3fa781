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

/// The bytes of a mask of high bits that are marked.
inline std::size_t count_high_bits(std::uint64_t marks) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_popcountll(marks));
#else
    return static_cast<std::size_t>(((marks >> 7) * 0x0101010101010101u) >> 56);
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

namespace detail {

/// Maps byte offsets of text known to be well-formed UTF-8 to units, eight
/// bytes a step whatever they hold, where unit_map goes a character a step
/// outside ASCII. On well-formed UTF-8 each result is unit_map's; on other
/// bytes the results are unspecified, but no byte outside the text is read.
/// The text must outlive the count.
class well_formed_units {
  public:
    /// A count of text in unit, starting at its first byte.
    well_formed_units(std::string_view text, text_unit unit) noexcept : text_(text), unit_(unit) {}

    /// The units before byte offset, an offset past the end taken as the
    /// end. Offsets taken in non-decreasing order cost the bytes between
    /// them; a smaller one starts again from the first byte.
    std::size_t operator()(std::size_t offset) noexcept {
        const std::size_t size = text_.size();
        if (offset > size) {
            offset = size;
        }
        if (unit_ == text_unit::bytes) {
            return offset;
        }
        if (offset < position_) {
            position_ = 0;
            units_ = 0;
        }
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
        // Leads of four bytes count twice in UTF-16 units only.
        const std::uint64_t fours = unit_ == text_unit::utf16 ? ~std::uint64_t{0} : 0;
        std::size_t at = position_;
        std::size_t units = units_;
        while (offset - at >= 8) {
            units += word_units(load_low_first(bytes + at), ~std::uint64_t{0}, fours);
            at += 8;
        }
        const std::size_t rest = offset - at;
        if (rest > 0 && size - at >= 8) {
            // The bytes before offset of a word that goes past it.
            const std::uint64_t keep = (std::uint64_t{1} << (8 * rest)) - 1;
            units += word_units(load_low_first(bytes + at), keep, fours);
            at = offset;
        }
        for (; at < offset; ++at) {
            units += word_units(bytes[at], 0xff, fours);
        }
        position_ = at;
        units_ = units;
        return units;
    }

    /// Takes units as the units before byte offset (taken as the end when
    /// past it), from where the next count goes on: a caller that knows a
    /// stretch of ASCII ahead counts it itself.
    void skip_to(std::size_t offset, std::size_t units) noexcept {
        position_ = offset < text_.size() ? offset : text_.size();
        units_ = units;
    }

    /// The units that the count before byte offset gives the character it
    /// falls inside (its bytes before offset, for text_unit::bytes): none
    /// when offset begins a character or is the end, so that the count less
    /// these is where that character begins.
    std::size_t straddled(std::size_t offset) const noexcept {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
        const auto inside = [bytes](std::size_t at) { return (bytes[at] & 0xc0u) == 0x80u; };
        if (offset >= text_.size() || !inside(offset)) {
            return 0;
        }
        // The lead is at most three bytes back.
        std::size_t lead = offset;
        while (lead > 0 && offset - lead < 3 && inside(lead)) {
            --lead;
        }
        if (unit_ == text_unit::bytes) {
            return offset - lead;
        }
        return unit_ == text_unit::utf16 && bytes[lead] >= 0xf0u ? 2 : 1;
    }

  private:
    // The units of the bytes of w that keep marks, by their high bits: one
    // for each but continuation bytes, and one more for each lead of four
    // bytes (F0 and up) that fours marks too.
    static std::size_t word_units(std::uint64_t w, std::uint64_t keep,
                                  std::uint64_t fours) noexcept {
        constexpr std::uint64_t tops = 0x8080808080808080u;
        // Bit 7 of each byte of w << k is bit 7 - k of the same byte.
        const std::uint64_t starts = ~(w & ~(w << 1)) & tops & keep;
        const std::uint64_t leads_of_four =
            w & (w << 1) & (w << 2) & (w << 3) & tops & keep & fours;
        return count_high_bits(starts) + count_high_bits(leads_of_four);
    }

    std::string_view text_;
    text_unit unit_;
    /// Bytes counted so far, and their units.
    std::size_t position_ = 0;
    std::size_t units_ = 0;
};

}  // namespace detail

}  // namespace exprlex
