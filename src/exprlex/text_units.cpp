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

constexpr std::uint64_t byte_tops = 0x8080808080808080u;

// The number of bytes marked in a mask of high bits.
constexpr unsigned count_marked(std::uint64_t marks) noexcept {
    return static_cast<unsigned>(((marks >> 7) * 0x0101010101010101u) >> 56);
}

// The index of the first and of the last byte marked in a mask of high
// bits that is not zero.
inline std::size_t first_marked(std::uint64_t marks) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
    std::size_t i = 0;
    while ((marks & 0x80u) == 0) {
        marks >>= 8;
        ++i;
    }
    return i;
#endif
}

inline std::size_t last_marked(std::uint64_t marks) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<std::size_t>(63 - __builtin_clzll(marks)) / 8;
#else
    std::size_t i = 7;
    while ((marks & (0x80ull << 56)) == 0) {
        marks <<= 8;
        --i;
    }
    return i;
#endif
}

// What the rule needs to know of the bytes of a word, each mask marking
// bytes by their high bit.
struct word_marks {
    std::uint64_t continuations = 0;
    // Leads of two bytes and more, of three and more, of four.
    std::uint64_t leads = 0;
    std::uint64_t three_up = 0;
    std::uint64_t four_up = 0;
    std::uint64_t four = 0;
    // C0 and C1, which lead overlong forms, and F5 to FF, which lead nothing.
    std::uint64_t no_lead = 0;
    // The leads whose second byte has a narrower range: A0 to BF after E0,
    // 80 to 9F after ED, 90 to BF after F0, 80 to 8F after F4.
    std::uint64_t e0 = 0;
    std::uint64_t ed = 0;
    std::uint64_t f0 = 0;
    std::uint64_t f4 = 0;
};

// Bit 7 - k of every byte of w, moved to its bit 7.
constexpr std::uint64_t bit_of(std::uint64_t w, unsigned k) noexcept {
    return (w << k) & byte_tops;
}

// The continuation bytes and the leads of w, which say where continuation
// bytes belong.
[[gnu::always_inline]] inline word_marks mark_leads(std::uint64_t w) noexcept {
    word_marks m;
    const std::uint64_t high = w & byte_tops;
    m.continuations = high & ~bit_of(w, 1);
    m.leads = high & bit_of(w, 1);
    m.three_up = m.leads & bit_of(w, 2);
    m.four_up = m.three_up & bit_of(w, 3);
    return m;
}

// All the marks of w.
[[gnu::always_inline]] inline word_marks mark_word(std::uint64_t w) noexcept {
    const auto bit = [w](unsigned k) { return bit_of(w, k); };
    word_marks m = mark_leads(w);
    m.four = m.four_up & ~bit(4);
    const std::uint64_t two = m.leads & ~m.three_up;
    const std::uint64_t three = m.three_up & ~m.four_up;
    m.no_lead = (m.four_up & bit(4)) | (two & ~(bit(3) | bit(4) | bit(5) | bit(6))) |
                (m.four & bit(5) & (bit(6) | bit(7)));
    m.e0 = three & ~(bit(4) | bit(5) | bit(6) | bit(7));
    m.ed = three & bit(4) & bit(5) & ~bit(6) & bit(7);
    m.f0 = m.four & ~(bit(5) | bit(6) | bit(7));
    m.f4 = m.four & bit(5) & ~bit(6) & ~bit(7);
    return m;
}

// The bytes of w equal to c.
constexpr std::uint64_t equal_bytes(std::uint64_t w, unsigned char c) noexcept {
    const std::uint64_t x = w ^ (0x0101010101010101u * c);
    return ~(((x & ~byte_tops) + ~byte_tops) | x) & byte_tops;
}

// The bytes after which the rule asks more than continuation bytes where
// leads want them: C0, C1, E0, ED and F0 to FF. Text without them, as most
// scripts are written, is judged by where its continuation bytes are alone.
constexpr std::uint64_t special_bytes(std::uint64_t w) noexcept {
    return equal_bytes(w & ~0x0101010101010101u, 0xc0) | equal_bytes(w, 0xe0) |
           equal_bytes(w, 0xed) | (w & bit_of(w, 1) & bit_of(w, 2) & bit_of(w, 3));
}

// The continuation bytes that the leads of m and of the word before want
// in m's word.
constexpr std::uint64_t wanted_by(const word_marks& m, const word_marks& before) noexcept {
    return (m.leads << 8 | before.leads >> 56) | (m.three_up << 16 | before.three_up >> 48) |
           (m.four_up << 24 | before.four_up >> 40);
}

// The bytes of w (marked m) that break the rule, given the marks of the word
// before it (none for a word that begins at the start of a character): a
// continuation byte that no lead wants, a lead's byte that is no
// continuation, a byte that leads nothing, a second byte out of its range.
// A lead's bytes past the word are not judged.
[[gnu::always_inline]] inline std::uint64_t breaks(std::uint64_t w, const word_marks& m,
                                                   const word_marks& before) noexcept {
    const auto after = [](std::uint64_t here, std::uint64_t earlier, unsigned bytes) {
        return here << (8 * bytes) | earlier >> (64 - 8 * bytes);
    };
    const std::uint64_t bit_5 = bit_of(w, 2);
    const std::uint64_t bit_5_or_4 = bit_5 | bit_of(w, 3);
    const std::uint64_t out_of_range =
        (after(m.e0, before.e0, 1) & ~bit_5) | (after(m.ed, before.ed, 1) & bit_5) |
        (after(m.f0, before.f0, 1) & ~bit_5_or_4) | (after(m.f4, before.f4, 1) & bit_5_or_4);
    return (m.continuations ^ wanted_by(m, before)) | m.no_lead | out_of_range;
}

// The bytes of the word after m that the last character of m's word still
// wants (the first 0 to 3).
constexpr std::uint64_t running_on(const word_marks& m) noexcept {
    return m.leads >> 56 | m.three_up >> 48 | m.four_up >> 40;
}

// Counts the 64 bytes at p, which begin at the start of a character and
// have 8 more after them, where they are well-formed UTF-8: their units
// (four-byte characters counted twice with utf16), where the last character
// that begins in them begins, and the bytes to its end (64 to 67); 0 when
// any of them is not well-formed. The words of a block are judged each
// beside the one before, not waiting on each other.
std::size_t read_block(const unsigned char* p, bool utf16, std::size_t& units,
                       std::size_t& last) noexcept {
    word_marks before;
    std::uint64_t broken = 0;
    std::uint64_t special = 0;
    std::size_t starts = 0;
    for (unsigned k = 0; k < 8; ++k) {
        const std::uint64_t w = detail::load_low_first(p + 8 * k);
        const word_marks m = mark_leads(w);
        broken |= m.continuations ^ wanted_by(m, before);
        special |= special_bytes(w);
        starts += 8 - count_marked(m.continuations);
        before = m;
    }
    // The word after shows the end of the last character.
    const std::uint64_t next = detail::load_low_first(p + 64);
    const std::uint64_t run_on = running_on(before);
    broken |= run_on & ~mark_leads(next).continuations;
    std::size_t fours = 0;
    if (special != 0 && broken == 0) {
        // The block again, by the whole rule.
        before = word_marks{};
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint64_t w = detail::load_low_first(p + 8 * k);
            const word_marks m = mark_word(w);
            broken |= breaks(w, m, before);
            fours += count_marked(m.four);
            before = m;
        }
        broken |= breaks(next, mark_word(next), before) & run_on;
    }
    if (broken != 0) {
        return 0;
    }
    units = starts + (utf16 ? fours : 0);
    last = 56 + last_marked(~before.continuations & byte_tops);
    return 64 + count_marked(run_on);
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

std::size_t unit_map::walk(std::size_t offset) noexcept {
    if (offset > text_.size()) {
        offset = text_.size();
    }
    if (unit_ == text_unit::bytes) {
        return offset;
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    if (offset < position_) {
        // Inside the character counted last, which counts whole.
        if (offset > last_start_) {
            return units_;
        }
        position_ = 0;
        units_ = 0;
        last_start_ = 0;
    } else if (offset <= ascii_end_) {
        return units_ + (offset - position_);
    } else if (ascii_end_ > position_) {
        // The ASCII bytes ahead are known already.
        units_ += ascii_end_ - position_;
        position_ = ascii_end_;
        last_start_ = position_ - 1;
    }
    walk_words(offset);
    // The last bytes of the text, by the same rule.
    while (position_ < offset) {
        last_start_ = position_;
        const std::size_t length = sequence_length(bytes + position_, text_.size() - position_);
        units_ += units_of(length, unit_);
        position_ += length == 0 ? 1 : length;
    }
    look_ahead();
    return units_;
}

void unit_map::look_ahead() noexcept {
    // Far enough that ASCII text takes a walk every few dozen tokens, near
    // enough that one offset near the start of a long text costs little.
    constexpr std::size_t lookahead = 256;
    const std::size_t size = text_.size();
    const std::size_t limit = size - position_ > lookahead ? position_ + lookahead : size;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t at = position_;
    while (limit - at >= 8) {
        const std::uint64_t high = detail::load_low_first(bytes + at) & byte_tops;
        if (high != 0) {
            at += first_marked(high);
            break;
        }
        at += 8;
    }
    while (at < limit && bytes[at] < 0x80) {
        ++at;
    }
    ascii_end_ = at;
}

void unit_map::walk_words(std::size_t offset) noexcept {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t size = text_.size();
    const bool utf16 = unit_ == text_unit::utf16;
    std::size_t at = position_;
    std::size_t units = units_;
    std::size_t last = last_start_;
    // Whether the last step went over 16 ASCII bytes or more.
    bool long_run = false;
    // Where a block may next be judged whole, after one found mostly ASCII.
    std::size_t next_block = at;
    while (at < offset && size - at >= 8) {
        const std::size_t wanted = offset - at;
        const std::uint64_t w = detail::load_low_first(bytes + at);
        const std::uint64_t high = w & byte_tops;
        if (high == 0) {
            // A long ASCII run goes sixteen bytes a step, and then 64.
            std::size_t n = wanted < 8 ? wanted : 8;
            if (wanted >= 16 && (detail::load_low_first(bytes + at + 8) & byte_tops) == 0) {
                n = 16;
                // In a run of ASCII that has gone 16 bytes a step, 64 at a time.
                if (wanted >= 64 && long_run) {
                    std::uint64_t any = 0;
                    for (unsigned k = 2; k < 8; ++k) {
                        any |= detail::load_low_first(bytes + at + 8 * k);
                    }
                    n = (any & byte_tops) == 0 ? 64 : 16;
                }
            }
            long_run = n >= 16;
            at += n;
            units += n;
            last = at - 1;
            continue;
        }
        long_run = false;
        // The ASCII bytes before the first other one, then that one.
        const std::size_t ascii = first_marked(high);
        if (ascii >= wanted) {
            at += wanted;
            units += wanted;
            last = at - 1;
            break;
        }
        at += ascii;
        units += ascii;
        if (offset - at >= 64 && size - at >= 72 && at >= next_block) {
            // Text that is mostly not ASCII goes a block of 64 bytes a step,
            // judged whole.
            std::size_t other = 0;
            for (unsigned k = 0; k < 8; ++k) {
                other += count_marked(detail::load_low_first(bytes + at + 8 * k) & byte_tops);
            }
            if (other >= 32) {
                std::size_t block_units = 0;
                std::size_t block_last = 0;
                const std::size_t step = read_block(bytes + at, utf16, block_units, block_last);
                if (step != 0) {
                    units += block_units;
                    last = at + block_last;
                    at += step;
                    continue;
                }
            }
            next_block = at + 64;
        }
        // A character by the exact rule.
        last = at;
        const std::size_t length = sequence_length(bytes + at, size - at);
        units += units_of(length, unit_);
        at += length == 0 ? 1 : length;
    }
    position_ = at;
    units_ = units;
    last_start_ = last;
}

}  // namespace exprlex
