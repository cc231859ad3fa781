// Stage 1 with SSE2, the x86-64 baseline, and WebAssembly's SIMD through it:
// each class of classify_portable by comparisons, 16 bytes at a time.
#pragma once

#include <cstdint>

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

// The masks of the first limit bytes, a multiple of 16; the rest are left clear.
inline block_masks classify_first(const char* p, unsigned limit) noexcept {
    block_masks m{};
    for (unsigned shift = 0; shift < limit; shift += 16) {
        const __m128i c = load(p + shift);
        const __m128i next = load(p + shift + 1);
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
                _mm_and_si128(equal<'<'>(c), _mm_or_si128(_mm_or_si128(equal_next, greater_next),
                                                          equal<'<'>(next))),
                _mm_and_si128(equal<'>'>(c), _mm_or_si128(equal_next, greater_next))),
            _mm_and_si128(_mm_or_si128(_mm_or_si128(equal<'!'>(c), equal<'='>(c)), equal<':'>(c)),
                          equal_next));
        m.word |= mask_at(_mm_or_si128(_mm_or_si128(in_range<'a', 26>(lower), digit),
                                       _mm_or_si128(underscore, dot)),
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
    return m;
}

inline block_masks classify(const char* p) noexcept {
    return classify_first(p, block_size);
}

// Called only with blanks from byte 32 of p to the block's reach: the masks
// of classify, from the lower two parts alone.
inline block_masks classify_half(const char* p) noexcept {
    block_masks m = classify_first(p, 32);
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
    // A text's last bytes, copied for the blocks of classify_stored.
    static void store_tail(char* copy, const char* p, std::size_t n) noexcept {
        copy_short(copy, p, n);
    }
    static block_masks classify_stored_half(const char* copy) noexcept {
        return sse2::classify_half(copy);
    }
    static block_masks classify_stored(const char* copy) noexcept { return sse2::classify(copy); }
    static std::uint64_t comment_closers(const char* p, comment_kind kind) noexcept {
        return sse2::comment_closers(p, kind);
    }
};

}  // namespace detail
}  // namespace exprlex

#endif  // EXPRLEX_SSE2_BLOCKS
