// Numbers: digits with at most one '.', and exponent letters with a sign.
// The rule is stated twice here, one form beside the other: as the plain
// scanner, one character at a time, and as masks over a block for the bulk
// path, which settles the common forms and leaves every other to the plain
// scanner.
#pragma once

#include <cstdint>

#include "exprlex/bits.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/runs.hpp"

namespace exprlex {
namespace detail {

// The exponent letters, 'e' and 'E': the characters that chars::same_letter
// matches with 'e', which only letters can.
constexpr bool is_exponent_letter(char c) noexcept {
    return c == 'e' || c == 'E';
}

// Called only on a decimal digit or '.', with nothing but digits from it up
// to from, which the scan takes on from.
inline batch_entry read_number(cursor& c, const char* from) noexcept {
    const char* start = c.p;
    const char* p = from;
    // These flags are only ever set within one number, never cleared.
    bool dot_seen = false;
    bool exponent_seen = false;
    bool exponent_sign_seen = false;
    bool exponent_digit_seen = false;

    bool malformed = false;
    while (!c.at_end(p)) {
        const char ch = *p;
        if (chars::is_decimal(ch)) {
            // Digits are taken anywhere, a whole run at once; after an exponent
            // letter they close the window for its sign.
            exponent_digit_seen = exponent_digit_seen || exponent_seen;
            p = skip_run(p + 1, c.end, digit_run8, chars::is_decimal);
            continue;
        } else if (ch == '.') {
            if (dot_seen) {
                malformed = true;
                break;
            }
            dot_seen = true;
        } else if (chars::is_alpha(ch) && chars::same_letter('e', ch)) {
            // An exponent letter needs a sign or a digit after it; any number
            // of them may be taken. Only letters are worth the case-folding
            // call, since nothing else folds to 'e'.
            if (c.at_end(p + 1) || !(chars::is_sign_char(p[1]) || chars::is_decimal(p[1]))) {
                malformed = true;
                break;
            }
            exponent_seen = true;
        } else if (exponent_seen && !exponent_digit_seen && chars::is_sign_char(ch)) {
            if (exponent_sign_seen) {
                malformed = true;
                break;
            }
            exponent_sign_seen = true;
        } else {
            break;
        }
        ++p;
    }
    c.p = p;
    // A malformed number keeps what was taken; the offending character is left
    // under the cursor, where scanning goes on.
    return batch_entry::of(start, static_cast<std::size_t>(p - start),
                           malformed ? token_kind::number_error : token_kind::number);
}

// Called only on a decimal digit or '.'.
inline batch_entry read_number(cursor& c) noexcept {
    return read_number(c, c.p);
}

// ---- The rule over the masks of a block, bit i for byte i.

// A sign joins a number, and the run of word characters it stands in, when
// an exponent letter is before it and a digit or '.' before that: "1e+5",
// ".E-1". Whether the run is a number, and the sign its first, the flags
// below tell.
constexpr std::uint64_t exponent_signs(std::uint64_t sign, std::uint64_t exponent,
                                       std::uint64_t number_start) noexcept {
    return sign & (exponent << 1) & (number_start << 2);
}

// The bytes a number may hold where it goes on into the next block: digits,
// from which read_number takes it on.
constexpr std::uint64_t number_digits(std::uint64_t number_start, std::uint64_t dot) noexcept {
    return number_start & ~dot;
}

// A block's runs of word characters as the number rule reads them.
struct number_masks {
    // Letters, digits, '_', '.' and the signs joined to the runs.
    std::uint64_t word;
    // The runs that begin with a digit or '.'.
    std::uint64_t numbers;
    // The last byte of each run.
    std::uint64_t last;
    // Letters and '_'.
    std::uint64_t letters;
    std::uint64_t exponent;
    std::uint64_t dot;
    // The signs joined to runs, and all signs.
    std::uint64_t joined;
    std::uint64_t sign;
};

// Bits that flag a run the masks do not settle as one number token: a
// letter or '_' in a number but an exponent letter, an exponent letter that
// ends one, a second '.', a second exponent letter, a '.' after the
// exponent letter, and a joined sign with a second sign after it. The plain
// scanner takes each flagged run, from its start.
constexpr std::uint64_t number_flags(const number_masks& w) noexcept {
    const std::uint64_t from_exponent = w.word & ~(w.word + (w.exponent & w.numbers));
    return (w.numbers & ((w.letters & ~w.exponent) | (w.exponent & w.last))) |
           later_in_runs(w.word, w.dot) | later_in_runs(w.word, w.exponent & w.numbers) |
           (w.dot & from_exponent) | (w.joined & w.last & (w.sign >> 1));
}

}  // namespace detail
}  // namespace exprlex
