// Stage 1 with SSE2, the x86-64 baseline, and WebAssembly's SIMD through it:
// each class of classify_portable by comparisons, 16 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exprlex/bulk/classify.hpp"

#ifdef EXPRLEX_SSE2_BLOCKS
#include <emmintrin.h>

namespace exprlex {
namespace detail {
namespace sse2 {

// 16 copies of one byte, for comparing a vector against it from memory:
// compilers otherwise build each such constant in registers, and spill them.
template <char x>
struct splat {
    alignas(16) static constexpr char bytes[16] = {x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x};
};

template <int x>
inline __m128i bytes() noexcept {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(splat<static_cast<char>(x)>::bytes));
}

template <char x>
inline __m128i equal(__m128i v) noexcept {
    return _mm_cmpeq_epi8(v, bytes<x>());
}

// A byte lies in [lo, lo + n) exactly when, moved down by lo and across by
// 128, it compares below n - 128 as a signed byte: the unsigned range test
// that SSE2 lacks.
template <int lo, int n>
inline __m128i in_range(__m128i v) noexcept {
    return _mm_cmpgt_epi8(bytes<n - 128>(), _mm_add_epi8(v, bytes<128 - lo>()));
}

// The 16 lanes' top bits, placed at bit shift of a block's mask.
inline std::uint64_t mask_at(__m128i v, unsigned shift) noexcept {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << shift;
}

inline __m128i load(const char* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Adds to m the masks of the 16 bytes of c at bit shift, the bytes after
// each being those of next.
EXPRLEX_BULK_INLINE void classify_part(block_masks& m, __m128i c, __m128i next,
                                       unsigned shift) noexcept {
    // Setting bit 5 folds upper case onto lower case and moves no other
    // byte into 'a' to 'z'.
    const __m128i lower = _mm_or_si128(c, bytes<0x20>());
    const __m128i digit = in_range<'0', 10>(c);
    const __m128i dot = equal<'.'>(c);
    const __m128i underscore = equal<'_'>(c);
    const __m128i equal_next = equal<'='>(next);
    const __m128i greater_next = equal<'>'>(next);
    const __m128i slash_next = equal<'/'>(next);
    const __m128i slash = equal<'/'>(c);
    const __m128i pair = _mm_or_si128(
        _mm_or_si128(
            _mm_and_si128(equal<'<'>(c),
                          _mm_or_si128(_mm_or_si128(equal_next, greater_next), equal<'<'>(next))),
            _mm_and_si128(equal<'>'>(c), _mm_or_si128(equal_next, greater_next))),
        _mm_and_si128(_mm_or_si128(_mm_or_si128(equal<'!'>(c), equal<'='>(c)), equal<':'>(c)),
                      equal_next));
    m.word |= mask_at(
        _mm_or_si128(_mm_or_si128(in_range<'a', 26>(lower), digit), _mm_or_si128(underscore, dot)),
        shift);
    m.number_start |= mask_at(_mm_or_si128(digit, dot), shift);
    m.underscore |= mask_at(underscore, shift);
    m.dot |= mask_at(dot, shift);
    m.exponent |= mask_at(equal<'e'>(lower), shift);
    m.sign |= mask_at(_mm_or_si128(equal<'+'>(c), equal<'-'>(c)), shift);
    m.blank |= mask_at(_mm_or_si128(in_range<'\b', 6>(c), equal<' '>(c)), shift);
    m.quote |= mask_at(equal<'\''>(c), shift);
    m.backslash |= mask_at(equal<'\\'>(c), shift);
    m.hash |= mask_at(equal<'#'>(c), shift);
    m.line_feed |= mask_at(equal<'\n'>(c), shift);
    m.comment_slash |=
        mask_at(_mm_and_si128(slash, _mm_or_si128(slash_next, equal<'*'>(next))), shift);
    m.block_slash |= mask_at(_mm_and_si128(slash, equal<'*'>(next)), shift);
    m.closer_star |= mask_at(_mm_and_si128(equal<'*'>(c), slash_next), shift);
    m.pair |= mask_at(pair, shift);
}

inline block_masks classify(const char* p) noexcept {
    block_masks m{};
    for (unsigned shift = 0; shift < block_size; shift += 16) {
        classify_part(m, load(p + shift), load(p + shift + 1), shift);
    }
    return m;
}

// The 16 bytes of c after its first, and then the first of after.
EXPRLEX_BULK_INLINE __m128i after_first(__m128i c, __m128i after) noexcept {
    return _mm_or_si128(_mm_srli_si128(c, 1), _mm_slli_si128(after, 15));
}

// An unsigned word of the bytes from p.
template <class Word>
inline Word load_word(const char* p) noexcept {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Blanks from byte k of a word on, for k up to 8; the bytes are numbered
// from the low end, as a little-endian load puts them.
inline std::uint64_t blanks_from(unsigned k) noexcept {
    return k >= 8 ? 0 : 0x2020202020202020u << (8 * k);
}

// Called only with 0 < n <= 16: the n bytes from p and blanks after them,
// from loads within the n bytes. Two loads that overlap hold the same bytes
// where they overlap, so that or-ing them puts each byte in its place.
EXPRLEX_BULK_INLINE __m128i front16(const char* p, std::size_t n) noexcept {
    const auto k = static_cast<unsigned>(n);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (k > 8) {
        low = load_word<std::uint64_t>(p);
        high = (load_word<std::uint64_t>(p + k - 8) >> (8 * (16 - k))) | blanks_from(k - 8);
    } else if (k >= 4) {
        low = load_word<std::uint32_t>(p) |
              std::uint64_t{load_word<std::uint32_t>(p + k - 4)} << (8 * (k - 4)) | blanks_from(k);
        high = blanks_from(0);
    } else {
        low = static_cast<unsigned char>(p[0]) |
              std::uint64_t{static_cast<unsigned char>(p[k / 2])} << (8 * (k / 2)) |
              std::uint64_t{static_cast<unsigned char>(p[k - 1])} << (8 * (k - 1)) | blanks_from(k);
        high = blanks_from(0);
    }
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// Called only with 0 < n <= 64 and blanks at copy: stores the n bytes from
// p there. Up to 32 bytes, 16 bytes a store with blanks after the text, put
// together from loads within the n bytes, so that each load of
// classify_stored takes its bytes from one store: a wide load over narrower
// stores waits for them to reach the cache, a stall on the path of every
// short text. Longer tails are copied as they come, which measured faster.
inline void store_tail(char* copy, const char* p, std::size_t n) noexcept {
    if (n > 32) {
        copy_short(copy, p, n);
    } else if (n > 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(copy), load(p));
        _mm_store_si128(reinterpret_cast<__m128i*>(copy + 16), front16(p + 16, n - 16));
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(copy), front16(p, n));
    }
}

// Called only with the lower half of a block stored by store_tail at copy
// and blanks after it to the block's reach: the masks of classify, each part
// from one load, the bytes after it from the same registers.
inline block_masks classify_stored_half(const char* copy) noexcept {
    const __m128i c0 = _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
    const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(copy + 16));
    block_masks m{};
    classify_part(m, c0, after_first(c0, c1), 0);
    classify_part(m, c1, after_first(c1, bytes<' '>()), 16);
    // What the parts left out hold: blanks, which pair with nothing.
    m.blank |= all_bits << 32;
    return m;
}

inline std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
    std::uint64_t m = 0;
    for (unsigned shift = 0; shift < block_size; shift += 16) {
        const __m128i c = load(p + shift);
        if (kind == comment_kind::line) {
            m |= mask_at(equal<'\n'>(c), shift);
        } else {
            m |= mask_at(_mm_and_si128(equal<'*'>(c), equal<'/'>(load(p + shift + 1))), shift);
        }
    }
    return m;
}

}  // namespace sse2

struct sse2_path {
    static constexpr bool has_tzcnt = false;
    static block_masks classify(const char* p) noexcept { return sse2::classify(p); }
    static void store_tail(char* copy, const char* p, std::size_t n) noexcept {
        sse2::store_tail(copy, p, n);
    }
    static block_masks classify_stored_half(const char* copy) noexcept {
        return sse2::classify_stored_half(copy);
    }
    // A short text's bytes stored and classified, as read_short takes them.
    static block_masks store_short(char* copy, const char* p, std::size_t n) noexcept {
        store_tail(copy, p, n);
        return classify_stored_half(copy);
    }
    static block_masks classify_stored(const char* copy) noexcept { return sse2::classify(copy); }
    static std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
        return sse2::comment_closers(p, kind);
    }
};

}  // namespace detail
}  // namespace exprlex

#endif  // EXPRLEX_SSE2_BLOCKS
