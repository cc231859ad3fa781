// The scanner's batch: tokens scanned ahead, each waiting as two words until
// it is handed out. Shared by the scanner and the paths that fill its batch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exprlex/token.hpp"

namespace exprlex {
namespace detail {

// A count that fits std::size_t, whatever its width: a template, so that
// where the two types are one no build sees a cast to the same type.
template <class Count>
constexpr std::size_t to_size(Count n) noexcept {
    return static_cast<std::size_t>(n);
}

// A scanned token: its first character, and in one word its length, whether
// it is escaped and its kind, so that writing and reading an entry is two
// stores and two loads. No text in memory comes near 2^56 bytes, and every
// kind fits in the seven bits above the escape flag.
struct batch_entry {
    static constexpr unsigned escaped_bit = 56;
    static constexpr unsigned kind_shift = 57;
    static constexpr std::uint64_t length_mask = (std::uint64_t{1} << escaped_bit) - 1;

    const char* first;
    std::uint64_t info;

    // The info word of a token of the given kind and length, not escaped.
    static constexpr std::uint64_t info_of(token_kind kind, std::uint64_t length) noexcept {
        return (static_cast<std::uint64_t>(kind) << kind_shift) + length;
    }

    static constexpr batch_entry of(const char* at, std::size_t length, token_kind kind,
                                    bool escaped = false) noexcept {
        return {at, info_of(kind, length) | std::uint64_t{escaped} << escaped_bit};
    }

    std::size_t length() const noexcept { return to_size(info & length_mask); }
    token_kind kind() const noexcept { return static_cast<token_kind>(info >> kind_shift); }
    bool escaped() const noexcept { return ((info >> escaped_bit) & 1) != 0; }
};

// Where a scan stands: the next character to read, and the end of the text,
// which is never read. The scanning loops walk a cursor of their own and
// store it back once, since a store through a member could alias the
// characters they read.
struct cursor {
    const char* p;
    const char* end;

    bool at_end(const char* q) const noexcept { return q == end; }
    bool at_end() const noexcept { return p == end; }
};

// What a fill of the batch leaves: where the next entry goes, and where the
// next scan begins.
struct filled {
    batch_entry* out;
    const char* p;
};

// A path that fills the batch many tokens at a time: from p, with end the
// end of the text, into the batch from out while out is not past room. The
// text's place comes and goes in registers, not through memory, since a
// short text's scan waits on it.
using bulk_reader = filled (*)(const char* p, const char* end, batch_entry* out,
                               const batch_entry* room) noexcept;

// The same over a cursor, which it leaves after what it scanned, returning
// where the next entry goes: the paths' loops over blocks.
using cursor_reader = batch_entry* (*)(cursor& c, batch_entry* out,
                                       const batch_entry* room) noexcept;

}  // namespace detail
}  // namespace exprlex
