// Runs of a character class eight characters at a time, for the long runs of
// the plain scanners: a word of eight is judged with a few integer operations
// and no branch per character. Each restates a class of chars.hpp, and a
// test holds it to that class for every byte value in every lane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exprlex/text_units.hpp"

namespace exprlex {
namespace detail {

constexpr std::uint64_t lanes(unsigned char c) {
    return 0x0101010101010101u * c;
}

constexpr std::uint64_t high_bits = lanes(0x80);

// The eight characters from p as one word, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
    return load_low_first(reinterpret_cast<const unsigned char*>(p));
}

// High bit of each lane set where the lane's byte x, taken below 128, lies in [lo, hi].
constexpr std::uint64_t in_range(std::uint64_t low7, unsigned char lo, unsigned char hi) {
    return (low7 + lanes(static_cast<unsigned char>(0x80 - lo))) &
           ~(low7 + lanes(static_cast<unsigned char>(0x7f - hi))) & high_bits;
}

// The number of leading lanes whose high bit is clear in mask; 8 when all are.
inline std::size_t leading_clear_lanes(std::uint64_t mask) {
    if (mask == 0) {
        return 8;
    }
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_ctzll(mask)) / 8;
#else
    std::size_t n = 0;
    while ((mask & 0x80) == 0) {
        mask >>= 8;
        ++n;
    }
    return n;
#endif
}

// How many of the eight characters from p are letters, digits or '_', before
// the first that is not.
inline std::size_t name_run8(const char* p) {
    const std::uint64_t w = load8(p);
    const std::uint64_t low7 = w & ~high_bits;
    const std::uint64_t name = (in_range(low7 | lanes(0x20), 'a', 'z') | in_range(low7, '0', '9') |
                                in_range(low7, '_', '_')) &
                               ~w;
    return leading_clear_lanes(~name & high_bits);
}

// How many of the eight characters from p are decimal digits, before the first that is not.
inline std::size_t digit_run8(const char* p) {
    const std::uint64_t w = load8(p);
    const std::uint64_t digit = in_range(w & ~high_bits, '0', '9') & ~w;
    return leading_clear_lanes(~digit & high_bits);
}

// High bit of each lane set where the lane's byte is zero.
constexpr std::uint64_t zero_lanes(std::uint64_t w) {
    return ~(((w & ~high_bits) + ~high_bits) | w) & high_bits;
}

// How many of the eight characters from p are neither a single quote nor a
// backslash, before the first that is one: the plain run of a string body.
inline std::size_t plain_run8(const char* p) {
    const std::uint64_t w = load8(p);
    return leading_clear_lanes(zero_lanes(w ^ lanes('\'')) | zero_lanes(w ^ lanes('\\')));
}

// How many of the eight characters from p are blanks, before the first that is not.
inline std::size_t blank_run8(const char* p) {
    const std::uint64_t w = load8(p);
    const std::uint64_t blank =
        (in_range(w & ~high_bits, '\b', '\r') | zero_lanes(w ^ lanes(' '))) & ~w;
    return leading_clear_lanes(~blank & high_bits);
}

// The first position from p, not beyond end, whose character is outside a
// class: eight at a time with run8 while eight remain, then one by one with
// the per-character test.
template <typename Run8, typename Member>
inline const char* skip_run(const char* p, const char* end, Run8 run8, Member member) {
    while (end - p >= 8) {
        const std::size_t n = run8(p);
        p += n;
        if (n < 8) {
            return p;
        }
    }
    while (p != end && member(*p)) {
        ++p;
    }
    return p;
}

}  // namespace detail
}  // namespace exprlex
