// Stage 4 of the bulk path: the walk from a block's token masks to batch
// entries, one bit of each mask per token, with no branch on what the token
// is: its kind comes from a table by its first byte, and the few pairs and
// escaped strings are mended afterwards.
#pragma once

#include <cstdint>

#include "exprlex/bits.hpp"
#include "exprlex/bulk/tokens.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/operators.hpp"

namespace exprlex {
namespace detail {

// What the walk needs to know of a token from its first byte.
struct start_info {
    // The info word of the token's entry, less the distance from its first
    // to its last byte: the kind, and the length that distance leaves out:
    // 1, but -1 for a string, which leaves both quotes out, and 2 for an
    // error, whose view takes the byte after it too. A string is at least
    // two bytes, so the sum never borrows from the kind.
    std::uint64_t info = 0;
    // 1 for a quote: the view is the body, from the byte after it.
    std::uint64_t inner = 0;
};

// A key of the low bits of both bytes of a pair, which differs for each of
// the eight pairs.
constexpr unsigned pair_key(char c0, char c1) noexcept {
    return (static_cast<unsigned char>(c0) & 7u) | ((static_cast<unsigned char>(c1) & 3u) << 3);
}

struct walk_tables {
    start_info start[256];
    // The info word of each pair, by its key.
    std::uint64_t pairs[32];

    constexpr walk_tables() noexcept : start(), pairs() {
        for (unsigned c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            start_info& s = start[c];
            if (chars::is_alpha(ch)) {
                s.info = batch_entry::info_of(token_kind::symbol, 1);
            } else if (chars::is_decimal(ch) || ch == '.') {
                s.info = batch_entry::info_of(token_kind::number, 1);
            } else if (ch == '\'') {
                s.info = batch_entry::info_of(token_kind::string, 0) - 1;
                s.inner = 1;
            } else if (chars::is_operator_start(ch)) {
                s.info = batch_entry::info_of(operator_kind(ch), 1);
            } else {
                s.info = batch_entry::info_of(token_kind::error, 2);
            }
        }
        // Every pair of operator characters that pair_kind knows.
        for (unsigned c0 = 0; c0 < 128; ++c0) {
            for (unsigned c1 = 0; c1 < 128; ++c1) {
                const token_kind kind = pair_kind(static_cast<char>(c0), static_cast<char>(c1));
                if (kind != token_kind::none) {
                    pairs[pair_key(static_cast<char>(c0), static_cast<char>(c1))] =
                        batch_entry::info_of(kind, 2);
                }
            }
        }
    }
};

inline constexpr walk_tables walk_table{};

// The start table of a walk that hands out comments and blanks too: a blank
// begins a run of blanks and '#' a comment; a comment that begins with '/'
// is mended afterwards.
struct trivia_start_table {
    start_info start[256];

    constexpr trivia_start_table() noexcept : start() {
        for (unsigned c = 0; c < 256; ++c) {
            start[c] = walk_table.start[c];
            if (chars::is_blank(static_cast<char>(c))) {
                start[c].info = batch_entry::info_of(token_kind::blank, 1);
            }
        }
        start[static_cast<unsigned char>('#')].info = batch_entry::info_of(token_kind::comment, 1);
    }
};

inline constexpr trivia_start_table trivia_table{};

// The start table of a walk that hands out comments and blanks, where each
// token ends just before the next begins: the info words less one, as the
// distance taken is to the next token's first byte, and apart from them
// where each view begins, so that each is one load by the byte.
struct abutting_start_table {
    std::uint64_t info[256];
    std::uint64_t inner[256];

    constexpr abutting_start_table() noexcept : info(), inner() {
        for (unsigned c = 0; c < 256; ++c) {
            info[c] = trivia_table.start[c].info - 1;
            inner[c] = trivia_table.start[c].inner;
        }
    }
};

inline constexpr abutting_start_table abutting_table{};

// The tokens a walk with both options takes at a time: eight, as its blocks
// hold twice the tokens, so that the loop's end is mispredicted less often.
constexpr unsigned abutting_group = 8;

// The keys of the pairs differ, so that the table holds each.
constexpr bool pair_keys_differ() noexcept {
    unsigned seen = 0;
    unsigned pairs = 0;
    for (unsigned c0 = 0; c0 < 128; ++c0) {
        for (unsigned c1 = 0; c1 < 128; ++c1) {
            if (pair_kind(static_cast<char>(c0), static_cast<char>(c1)) != token_kind::none) {
                seen |= 1u << pair_key(static_cast<char>(c0), static_cast<char>(c1));
                ++pairs;
            }
        }
    }
    unsigned keys = 0;
    for (; seen != 0; seen &= seen - 1) {
        ++keys;
    }
    return keys == pairs;
}
static_assert(pair_keys_differ(), "two pairs share a key of the walk's table");

#ifdef EXPRLEX_AVX2_BLOCKS
// Called only with first and last from a block's masks with both comments and
// blanks as tokens, count their tokens, and room at out for count entries
// and seven more; the walk's first part, by tzcnt. There the block's tokens
// abut from the first to the last, so that each ends where the next begins
// and only the last one's end is taken from the last mask: one bit a token.
// The end of a last token at bit 63 is 64, no bit at all.
EXPRLEX_BULK_INLINE void walk_abutting(const char* p, std::uint64_t first, std::uint64_t last,
                                       unsigned count, batch_entry* out,
                                       std::uintptr_t shift) noexcept {
    std::uint64_t bounds = first | ((std::uint64_t{1} << high_bit(last | 1)) << 1);
    std::uint64_t i = low_bit_or_64(bounds);
    bounds &= bounds - 1;
    for (batch_entry* e = out; e < out + count; e += abutting_group) {
        for (unsigned k = 0; k < abutting_group; ++k) {
            // low_bit_or_64 as a full word, which a pointer adds with no extension.
            std::uint64_t next;
            __asm__("{xorl %k0, %k0|xor %k0, %k0}\n\t{tzcntq %1, %0|tzcnt %0, %1}"
                    : "=&r"(next)
                    : "r"(bounds)
                    : "cc");
            bounds &= bounds - 1;
            // Written so that the byte's two loads each add to a sum in place.
            const char* const at = p + i;
            const unsigned byte = static_cast<unsigned char>(*at);
            std::uint64_t info = next - i;
            info += abutting_table.info[byte];
            e[k].first = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) +
                                                       shift + abutting_table.inner[byte]);
            e[k].info = info;
            i = next;
        }
    }
}
#endif

// The tokens of a block at p, from its masks, into out, each entry pointing
// shift bytes on from the byte it was read from (the text's own, for a
// block read from a copy); returns where the next entry goes. Path says
// whether the walk may take bits with tzcnt; Options, whether comments and
// blanks are among the tokens.
template <class Path, unsigned Options = 0>
EXPRLEX_BULK_INLINE batch_entry* walk(const char* p, const block_tokens& t, batch_entry* out,
                                      std::uintptr_t shift = 0) noexcept {
    batch_entry* const block_first = out;
    // Four tokens at a time, so that the loop's end is mispredicted at most
    // once in four tokens: past the last token the masks are empty, their
    // lowest bit is taken as the last one of the block (with tzcnt, as the
    // byte after it, which the block's reach takes in), and the entries so
    // written are never handed out.
    const unsigned count = bit_count(t.first);
    std::uint64_t first = t.first;
    std::uint64_t last = t.last;
    // Where the entries point, once for the block rather than once a token.
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(p) + shift;
#ifdef EXPRLEX_AVX2_BLOCKS
    if constexpr (Path::has_tzcnt && Options == (with_comments | with_blanks)) {
        walk_abutting(p, first, last, count, out, shift);
    } else
#endif
        for (batch_entry* e = out; e < out + count; e += 4) {
            for (unsigned k = 0; k < 4; ++k) {
                unsigned i = 0;
                unsigned j = 0;
#ifdef EXPRLEX_AVX2_BLOCKS
                if constexpr (Path::has_tzcnt) {
                    i = low_bit_or_64(first);
                    j = low_bit_or_64(last);
                } else
#endif
                {
                    i = low_bit(first | top_bit);
                    j = low_bit(last | top_bit);
                }
                first &= first - 1;
                last &= last - 1;
                const unsigned byte = static_cast<unsigned char>(p[i]);
                const start_info& s =
                    Options == 0 ? walk_table.start[byte] : trivia_table.start[byte];
                e[k].first = reinterpret_cast<const char*>(to + i + s.inner);
                e[k].info = s.info + (j - i);
            }
        }
    out += count;
    // Pairs and strings with escapes are few: their tokens are mended
    // afterwards, found by counting the tokens before them. Many texts have
    // blocks with no pair in them, one after the other. Of those that have,
    // the first three pairs go without a branch: when there are fewer, the
    // slots left over write the entry just past the block's tokens, which
    // is never handed out as it stands.
    std::uint64_t pairs = t.pairs & t.first;
    if (pairs != 0) {
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned i = low_bit(pairs | top_bit);
            batch_entry& e =
                *choose(pairs != 0, block_first + bit_count(t.first & below_bit(i)), out);
            e.info = walk_table.pairs[pair_key(p[i], p[i + 1])];
            pairs &= pairs - 1;
        }
        for (; pairs != 0; pairs &= pairs - 1) {
            const unsigned i = low_bit(pairs);
            block_first[bit_count(t.first & below_bit(i))].info =
                walk_table.pairs[pair_key(p[i], p[i + 1])];
        }
    }
    if constexpr (Options != 0) {
        // The kind of a '/' that opens a comment, its length kept. As with
        // the pairs, the first two go without a branch, the slots left over
        // mending the entry past the block's tokens.
        const auto as_comment = [](batch_entry& e) {
            e.info =
                (e.info & batch_entry::length_mask) | batch_entry::info_of(token_kind::comment, 0);
        };
        std::uint64_t slashes = t.comments;
        if (slashes != 0) {
            for (unsigned k = 0; k < 2; ++k) {
                const unsigned i = low_bit(slashes | top_bit);
                as_comment(
                    *choose(slashes != 0, block_first + bit_count(t.first & below_bit(i)), out));
                slashes &= slashes - 1;
            }
            for (; slashes != 0; slashes &= slashes - 1) {
                as_comment(block_first[bit_count(t.first & below_bit(low_bit(slashes)))]);
            }
        }
    }
    for (std::uint64_t escaped = t.escaped & t.last; escaped != 0; escaped &= escaped - 1) {
        block_first[bit_count(t.last & below_bit(low_bit(escaped)))].info |=
            std::uint64_t{1} << batch_entry::escaped_bit;
    }
    return out;
}

}  // namespace detail
}  // namespace exprlex
