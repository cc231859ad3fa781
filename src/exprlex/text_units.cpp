#include "exprlex/text_units.hpp"

#include <cstdint>
#include <cstring>

namespace exprlex {

namespace {

// The bytes that may follow a lead byte are 0x80 to 0xBF, except that the
// second byte of a few leads is narrower, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
constexpr bool in(unsigned char c, unsigned char low, unsigned char high) noexcept {
    return c >= low && c <= high;
}

constexpr bool continues(unsigned char c) noexcept {
    return in(c, 0x80, 0xbf);
}

std::size_t sequence_length(const unsigned char* p, std::size_t left) noexcept {
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        return 1;
    }
    if (in(lead, 0xc2, 0xdf)) {
        return left >= 2 && continues(p[1]) ? 2 : 0;
    }
    if (in(lead, 0xe0, 0xef)) {
        const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
        const unsigned char high = lead == 0xed ? 0x9f : 0xbf;
        return left >= 3 && in(p[1], low, high) && continues(p[2]) ? 3 : 0;
    }
    if (in(lead, 0xf0, 0xf4)) {
        const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
        return left >= 4 && in(p[1], low, high) && continues(p[2]) && continues(p[3]) ? 4 : 0;
    }
    return 0;
}

// Whether the eight bytes at p are all ASCII, for skipping plain text a word
// at a time.
bool ascii_word(const unsigned char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

// The units of the character of length bytes (0 for a byte of no sequence).
std::size_t units_of(std::size_t length, text_unit unit) noexcept {
    return unit == text_unit::utf16 && length == 4 ? 2 : 1;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) noexcept {
    return text.empty()
               ? 0
               : sequence_length(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::size_t count_units(std::string_view text, text_unit unit) noexcept {
    unit_map map(text, unit);
    return map(text.size());
}

std::size_t unit_map::operator()(std::size_t offset) noexcept {
    if (offset > text_.size()) {
        offset = text_.size();
    }
    if (unit_ == text_unit::bytes) {
        return offset;
    }
    if (offset < position_) {
        // Inside the character counted last, which counts whole.
        if (offset > last_start_) {
            return units_;
        }
        position_ = 0;
        units_ = 0;
        last_start_ = 0;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t at = position_;
    std::size_t units = units_;
    std::size_t last = last_start_;
    while (at < offset) {
        if (offset - at >= 8 && ascii_word(bytes + at)) {
            last = at + 7;
            at += 8;
            units += 8;
            continue;
        }
        last = at;
        if (bytes[at] < 0x80) {
            ++at;
            ++units;
            continue;
        }
        const std::size_t length = sequence_length(bytes + at, text_.size() - at);
        units += units_of(length, unit_);
        at += length == 0 ? 1 : length;
    }
    position_ = at;
    units_ = units;
    last_start_ = last;
    return units;
}

}  // namespace exprlex
