// The bulk path: the tokens of a text 64 bytes at a time, each block taken
// through the four stages in turn (classes, strings and comments, token
// masks, the walk into batch entries), and what one block leaves open
// carried into the next; the last bytes of a text, fewer than a block's
// reach, from a copy with blanks after it, and a text of half a block or
// less as that one block alone. The plain scanners take every token the
// masks do not settle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exprlex/bits.hpp"
#include "exprlex/bulk/carry.hpp"
#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/regions.hpp"
#include "exprlex/bulk/tokens.hpp"
#include "exprlex/bulk/walk.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/blanks.hpp"
#include "exprlex/scan/comments.hpp"
#include "exprlex/scan/numbers.hpp"
#include "exprlex/scan/step.hpp"
#include "exprlex/scan/strings.hpp"
#include "exprlex/scan/symbols.hpp"

namespace exprlex {
namespace detail {

// The entries a block may need: 64 tokens at most, one more that closes
// from before it, three more that its walk writes past them, and one for a
// step after it.
constexpr std::ptrdiff_t block_entries = 69;

// The same with comments and blanks as tokens, whose walk may write up to
// seven entries past the block's tokens.
template <unsigned Options>
constexpr std::ptrdiff_t block_entries_with = Options == 0 ? block_entries : block_entries + 4;

// Called only with c.p where the bulk path stopped, inside what carry holds
// open: a comment, or a token that goes on into the text's last bytes,
// which the plain scanners take on from c.p, not from its start again. With
// no room in the batch for it, the next fill scans the token again from its
// start. Kept out of the bulk loop, which runs as fast without it.
// A comment that Options asks for becomes a token.
template <unsigned Options = 0>
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
inline batch_entry*
finish_open(const block_carry& carry, cursor& c, batch_entry* out, bool room) noexcept {
    const char* p = c.p;
    if (carry.open == block_carry::open_kind::comment) {
        if constexpr (Options == 0) {
            c.p = finish_open_comment(p, c.end, carry.comment);
        } else {
            c.p = open_comment_end(p, c.end, carry.comment);
            if constexpr ((Options & with_comments) != 0) {
                if (!room) {
                    c.p = carry.start;
                    return out;
                }
                *out = batch_entry::of(carry.start, static_cast<std::size_t>(c.p - carry.start),
                                       token_kind::comment);
                return out + 1;
            }
        }
        return out;
    }
    c.p = carry.start;
    if (!room) {
        return out;
    }
    if (carry.open == block_carry::open_kind::string) {
        // Past the byte that an odd run of backslashes escapes.
        *out = read_quoted(c, carry.string.escape_next ? p + 1 : p, carry.string.escaped);
    } else if (carry.open == block_carry::open_kind::name) {
        *out = read_symbol(c, p);
    } else {
        *out = read_number(c, p);
    }
    return out + 1;
}

// An entry made from a copy of the text's bytes moved to the text's own.
EXPRLEX_BULK_INLINE void moved(batch_entry& e, std::uintptr_t shift) noexcept {
    e.first = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(e.first) + shift);
}

// Called only with p before end in a copy of a text's last bytes that
// blanks follow as far as a block from p reads, and p between tokens, or
// inside the word or string that carry holds open. Scans the block at p into
// out, as the loop of read_blocks does, each entry moved by shift to point
// into the text, leaving p where the next block begins; returns where the
// next entry goes; classes are the block's masks. That loop has these steps
// of its own: through this function its code took a few percent more
// instructions.
template <class Path>
EXPRLEX_BULK_INLINE batch_entry* read_copied_block(const char*& p, const char* end,
                                                   block_carry& carry, batch_entry* out,
                                                   std::uintptr_t shift,
                                                   const block_masks& classes) noexcept {
    block_masks m = classes;
    if (end - p <= static_cast<std::ptrdiff_t>(block_size)) {
        // A '#' that is the text's last byte opens no comment: it is an error.
        m.hash &= ~(std::uint64_t{1} << (end - p - 1));
    }
    const word_continued w = continue_word(m, carry);
    if (w.plain != nullptr) {
        // A word from an earlier block that the masks do not settle.
        cursor from{w.plain, end};
        if (read_token(from, *out)) {
            moved(*out++, shift);
        }
        p = from.p;
        return out;
    }
    if (w.whole) {
        p += block_size;
        return out;
    }
    if (w.closed != nullptr) {
        *out = batch_entry::of(w.closed, static_cast<std::size_t>(p + w.end - w.closed), w.kind);
        moved(*out++, shift);
    }
    const block_regions r = find_regions<Path>(p, end, m, carry, w.run);
    if (r.closed_string != nullptr) {
        const char* body = r.closed_string + 1;
        *out = batch_entry::of(body, static_cast<std::size_t>(p + r.closed_at - body),
                               token_kind::string, r.closed_escaped);
        moved(*out++, shift);
    }
    if (r.all_string) {
        p += block_size;
        return out;
    }
    const block_tokens t = find_tokens(p, m, r, w, carry);
    out = walk<Path>(p, t, out, shift);
    p += t.advance;
    if (t.step == block_step::next_block) {
        return out;
    }
    // A token that the masks leave, scanned from where they stopped.
    cursor at{p, end};
    if (t.step == block_step::name) {
        *out = read_symbol(at);
    } else if (t.step == block_step::number) {
        *out = read_number(at);
    } else if (!read_token(at, *out)) {
        p = at.p;
        return out;
    }
    moved(*out++, shift);
    p = at.p;
    return out;
}

// Called only with the entries from first to out scanned from a copy of
// the n bytes at text with blanks after it: an error at the last of them,
// whose entry took the blank after it too, shows that byte alone.
EXPRLEX_BULK_INLINE void end_last_error(const batch_entry* first, batch_entry* out,
                                        const char* text, std::size_t n) noexcept {
    if (out != first) {
        batch_entry& last = out[-1];
        const std::size_t past = static_cast<std::size_t>(last.first - text) + last.length();
        if (past > n) {
            last.info -= past - n;
        }
    }
}

// The last bytes of a text, copied, and blanks after them as far as a block
// from any of them reads: a blank ends every token and opens nothing.
constexpr std::size_t tail_copy_size = 2 * block_size + 16;

// Called only with c.p between tokens, fewer than block_reach characters
// left from it, and out not past room. Scans them block by block, as
// read_blocks does, from a copy with blanks after it, so that no byte past
// the text is read, while the batch has room up to room; returns where the
// next entry goes. The blanks change nothing but what the copy's end
// changes for the plain scanner: a last '#' opens no comment, an error at
// the last byte shows it alone, and a string left open is read to the end.
template <class Path>
EXPRLEX_BULK_INLINE batch_entry* read_tail(cursor& c, batch_entry* out,
                                           const batch_entry* room) noexcept {
    const std::size_t n = static_cast<std::size_t>(c.end - c.p);
    if (n == 0) {
        return out;
    }
    alignas(64) char copy[tail_copy_size];
    std::memset(copy, ' ', tail_copy_size);
    const char* const end = copy + n;
    const char* q = copy;
    batch_entry* const first = out;
    const std::uintptr_t shift =
        reinterpret_cast<std::uintptr_t>(c.p) - reinterpret_cast<std::uintptr_t>(copy);
    block_carry carry;
    Path::store_tail(copy, c.p, n);
    // Where the text ends in the lower half, the classes of the blanks after
    // it are known without looking.
    block_masks m = n <= 32 ? Path::classify_stored_half(copy) : Path::classify_stored(copy);
    for (;;) {
        out = read_copied_block<Path>(q, end, carry, out, shift, m);
        if (q >= end || out > room) {
            break;
        }
        // A block from where a token that the masks left ended.
        m = Path::classify(q);
    }
    // Blanks close no string, nor a comment, which runs to the end; a word
    // goes on into them only from a last byte that ends a whole block.
    if (carry.open != block_carry::open_kind::nothing) {
        cursor at{carry.start, end};
        if (carry.open != block_carry::open_kind::comment) {
            *out = carry.open == block_carry::open_kind::string ? read_quoted(at)
                   : carry.open == block_carry::open_kind::name ? read_symbol(at)
                                                                : read_number(at);
            moved(*out++, shift);
        }
        q = end;
    }
    end_last_error(first, out, c.p, n);
    c.p = q < end ? c.p + (q - copy) : c.end;
    return out;
}

// The most bytes a text may have left for read_short: as many as the lower
// half of a block, whose upper half is then known to be blanks.
constexpr std::ptrdiff_t short_text = block_size / 2;

// Called only with c.p between tokens, 1 to short_text characters left from
// it, and room at out for a block's entries. Scans them as one block from a
// copy with blanks after it, as read_tail does, when nothing in them needs
// more: no comment, no string left open, no word that the masks leave to a
// plain scanner; returns where the next entry goes, or null, having changed
// nothing but entries from out on, when read_tail must take them. It keeps
// none of the loop's carry, so that a short text pays for one block alone.
template <class Path>
EXPRLEX_BULK_INLINE batch_entry* read_short(cursor& c, batch_entry* out) noexcept {
    const std::size_t n = static_cast<std::size_t>(c.end - c.p);
    // The half block, and blanks as far as a block from it and the walk's
    // byte past the block read.
    alignas(64) char copy[short_text + block_size];
    std::memset(copy, ' ', sizeof copy);
    const block_masks m = Path::store_short(copy, c.p, n);
    if ((m.hash | m.comment_slash) != 0) {
        return nullptr;
    }
    block_carry carry;
    const block_regions r = find_regions<Path>(copy, copy + n, m, carry, 0);
    const block_tokens t = find_tokens(copy, m, r, word_continued{}, carry);
    // A string left open, or a word the masks leave to a plain scanner.
    if (t.step != block_step::next_block || carry.open != block_carry::open_kind::nothing) {
        return nullptr;
    }
    batch_entry* const first = out;
    out =
        walk<Path>(copy, t, out,
                   reinterpret_cast<std::uintptr_t>(c.p) - reinterpret_cast<std::uintptr_t>(copy));
    end_last_error(first, out, c.p, n);
    c.p = c.end;
    return out;
}

// Called only with c.p between tokens. Scans block by block into the batch
// from out while the batch has room, up to batch_end, for a block's tokens,
// the last bytes through read_tail; returns where the next entry goes.
// Options asks for comments and runs of blanks as tokens too, and then the
// plain scanners take the last bytes.
template <class Path, unsigned Options = 0>
EXPRLEX_BULK_INLINE batch_entry* read_blocks(cursor& c, batch_entry* out,
                                             const batch_entry* batch_end) noexcept {
    const char* p = c.p;
    const batch_entry* const room = batch_end - block_entries_with<Options>;
    block_carry carry;
    // A run of blanks that reached the end of the block before, as a token.
    const char* open_blanks = nullptr;
    while (out <= room && c.end - p >= block_reach) {
        const block_masks m = Path::classify(p);
        std::uint64_t blanks_before = 0;
        if constexpr ((Options & with_blanks) != 0) {
            if (open_blanks != nullptr) {
                blanks_before = runs_from(m.blank, 1);
                if (blanks_before == all_bits) {
                    p += block_size;
                    continue;
                }
                const unsigned end = low_bit(~blanks_before);
                *out++ =
                    batch_entry::of(open_blanks, static_cast<std::size_t>(p + end - open_blanks),
                                    token_kind::blank);
                open_blanks = nullptr;
            }
        }
        const word_continued w = continue_word(m, carry);
        if (w.plain != nullptr) {
            // A word from an earlier block that the masks do not settle.
            cursor from{w.plain, c.end};
            if (read_token<Options>(from, *out)) {
                ++out;
            }
            p = from.p;
            continue;
        }
        if (w.whole) {
            p += block_size;
            continue;
        }
        if (w.closed != nullptr) {
            *out++ =
                batch_entry::of(w.closed, static_cast<std::size_t>(p + w.end - w.closed), w.kind);
        }
        block_regions r = find_regions<Path>(p, c.end, m, carry, w.run);
        if constexpr ((Options & with_blanks) != 0) {
            // Handed out already.
            r.inside |= blanks_before;
        }
        if (r.closed_string != nullptr) {
            const char* body = r.closed_string + 1;
            *out++ = batch_entry::of(body, static_cast<std::size_t>(p + r.closed_at - body),
                                     token_kind::string, r.closed_escaped);
        }
        if (r.all_string) {
            p += block_size;
            continue;
        }
        const block_tokens t = find_tokens<Options>(p, m, r, w, carry);
        out = walk<Path, Options>(p, t, out);
        if constexpr (Options != 0) {
            if (r.open_comment_end != nullptr && t.limit == 64) {
                // A comment that goes on past the block and closes within reach:
                // the scan goes on at its end, a line comment's line feed.
                if constexpr ((Options & with_comments) != 0) {
                    *out++ = batch_entry::of(
                        r.open_comment,
                        static_cast<std::size_t>(r.open_comment_end - r.open_comment),
                        token_kind::comment);
                }
                p = r.open_comment_end;
                continue;
            }
        }
        if constexpr ((Options & with_blanks) != 0) {
            if (t.open_blanks < 64) {
                open_blanks = p + t.open_blanks;
            }
        }
        p += t.advance;
        if (t.step == block_step::next_block) {
            continue;
        }
        // A token that the masks leave, scanned from where they stopped.
        cursor at{p, c.end};
        if (t.step == block_step::name) {
            *out++ = read_symbol(at);
        } else if (t.step == block_step::number) {
            *out++ = read_number(at);
        } else if (read_token<Options>(at, *out)) {
            ++out;
        }
        p = at.p;
    }
    c.p = p;
    if constexpr ((Options & with_blanks) != 0) {
        if (open_blanks != nullptr) {
            // The run's end, by the plain scanner; with no room for it, the
            // next fill scans it again from its start.
            cursor at{open_blanks, c.end};
            if (out < batch_end) {
                *out++ = read_blanks(at);
            }
            c.p = at.p;
        }
    }
    if (carry.open != block_carry::open_kind::nothing) {
        out = finish_open<Options>(carry, c, out, out <= room);
    }
    if constexpr (Options == 0) {
        if (out <= room && c.end - c.p < block_reach) {
            out = read_tail<Path>(c, out, room);
        }
    } else if (c.end - c.p < block_reach) {
        // The last bytes, one token at a time.
        while (out < batch_end && !c.at_end() && read_token<Options>(c, *out)) {
            ++out;
        }
    }
    return out;
}

// Called only with p between tokens: what Blocks, a read_blocks of the same
// path, leaves from p, but for a text of short_text characters or fewer,
// which read_short takes as one block where it can.
template <class Path, cursor_reader Blocks>
EXPRLEX_BULK_INLINE filled read_bulk(const char* p, const char* end, batch_entry* out,
                                     const batch_entry* batch_end) noexcept {
    cursor c{p, end};
    if (end - p <= short_text && !c.at_end() && out <= batch_end - block_entries) {
        if (batch_entry* const e = read_short<Path>(c, out)) {
            return {e, c.p};
        }
    }
    out = Blocks(c, out, batch_end);
    return {out, c.p};
}

}  // namespace detail
}  // namespace exprlex
