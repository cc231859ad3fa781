// Bit primitives of the bulk path, over 64-bit masks in which bit i stands
// for byte i of a block. They know nothing of the grammar.
#pragma once

#include <cstddef>
#include <cstdint>

// x86-64 with GNU extensions: the SSE2 and AVX2 paths, and tzcnt in asm.
// WebAssembly with its 128-bit SIMD, where the compiler takes SSE2's
// intrinsics to it (-msimd128 -msse2): the SSE2 path. Everything else has
// the portable path alone; a NEON path for ARM64 would be named here.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EXPRLEX_AVX2_BLOCKS 1
#define EXPRLEX_SSE2_BLOCKS 1
#elif defined(__wasm_simd128__) && defined(__SSE2__)
#define EXPRLEX_SSE2_BLOCKS 1
#endif

// The stages of a block are inlined into the block loop of each path, so
// that its masks stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define EXPRLEX_BULK_INLINE inline __attribute__((always_inline))
#else
#define EXPRLEX_BULK_INLINE inline
#endif

namespace exprlex {
namespace detail {

// A block is 64 bytes; its classes are read from the block and the byte
// after it, which tells whether the last byte begins a pair.
constexpr unsigned block_size = 64;
constexpr std::ptrdiff_t block_reach = 65;

constexpr std::uint64_t all_bits = ~std::uint64_t{0};
constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

// The lowest set bit of x, which is not 0.
inline unsigned low_bit(std::uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(x));
#else
    unsigned n = 0;
    while ((x & 1) == 0) {
        x >>= 1;
        ++n;
    }
    return n;
#endif
}

// The highest set bit of x, which is not 0.
inline unsigned high_bit(std::uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return 63 - static_cast<unsigned>(__builtin_clzll(x));
#else
    unsigned n = 63;
    while ((x >> n) == 0) {
        --n;
    }
    return n;
#endif
}

// The number of set bits of x.
inline unsigned bit_count(std::uint64_t x) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    unsigned n = 0;
    for (; x != 0; x &= x - 1) {
        ++n;
    }
    return n;
#endif
}

#ifdef EXPRLEX_AVX2_BLOCKS
// The lowest set bit of x, or 64 when x is 0; only for code that runs on
// processors with tzcnt (all that have AVX2), since older ones read it as
// bsf, which leaves 0 undefined. In asm, as the intrinsic would need the
// instruction set named on every function it is inlined through; the xor
// breaks the wait on the old value of the destination that some processors
// have. Written in both dialects, for builds with -masm=intel.
inline unsigned low_bit_or_64(std::uint64_t x) noexcept {
    std::uint64_t n;
    __asm__("{xorl %k0, %k0|xor %k0, %k0}\n\t{tzcntq %1, %0|tzcnt %0, %1}"
            : "=&r"(n)
            : "r"(x)
            : "cc");
    return static_cast<unsigned>(n);
}
#endif

// Bits from i up, and bits below i; i is below 64.
constexpr std::uint64_t from_bit(unsigned i) noexcept {
    return all_bits << i;
}
constexpr std::uint64_t below_bit(unsigned i) noexcept {
    return ~from_bit(i);
}

// Bits from i + 1 up, none when i is 63.
constexpr std::uint64_t after_bit(unsigned i) noexcept {
    return i < 63 ? from_bit(i + 1) : 0;
}

// Bits i to j, both included; i <= j < 64.
constexpr std::uint64_t bits_between(unsigned i, unsigned j) noexcept {
    return from_bit(i) & (all_bits >> (63 - j));
}

// The first bit of each run of set bits, and the last.
constexpr std::uint64_t run_firsts(std::uint64_t x) noexcept {
    return x & ~(x << 1);
}
constexpr std::uint64_t run_lasts(std::uint64_t x) noexcept {
    return x & ~(x >> 1);
}

// The runs of set bits in all whose first bit is in first: adding a run's
// first bit to the run carries through it and clears it, and the carry
// stops on the clear bit after it.
constexpr std::uint64_t runs_from(std::uint64_t all, std::uint64_t first) noexcept {
    return all & ~(all + first);
}

// For each run of set bits in all that holds a bit of marks, the bit just
// after the run: the carry of adding those bits leaves the run there, and
// stray bits it leaves inside are not after any run.
constexpr std::uint64_t after_runs_with(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & ~all;
}

// The bits of marks after the first one in each run of all: adding the
// marks clears a run from its first mark on, but for the later marks.
constexpr std::uint64_t later_in_runs(std::uint64_t all, std::uint64_t marks) noexcept {
    return (all + (marks & all)) & marks & all;
}

// The bits of x that no odd run of escapes just before them escapes: a run
// adds its first bit to itself and carries just past its end, and the run
// is odd when its first bit and that end lie on bits of different parity.
// A run that begins on bit 0 is counted from there.
constexpr std::uint64_t unescaped(std::uint64_t x, std::uint64_t escapes) noexcept {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t starts = run_firsts(escapes);
    const std::uint64_t even_ends = (escapes + (starts & even)) & ~escapes;
    const std::uint64_t odd_ends = (escapes + (starts & ~even)) & ~escapes;
    const std::uint64_t escaped = (even_ends & ~even) | (odd_ends & even);
    return x & ~escaped;
}

// Whether the run of set bits that reaches bit 63, if any, is odd: it
// begins just above the highest clear bit.
inline bool odd_run_at_top(std::uint64_t x) noexcept {
    const unsigned length = ~x == 0 ? 64 : 63 - high_bit(~x);
    return (x >> 63) != 0 && (length & 1) != 0;
}

// Bit i of the result is the parity of the bits 0 to i of x.
constexpr std::uint64_t prefix_xor(std::uint64_t x) noexcept {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Pairs taken greedily from the left, where bit i stands for a pair of
// bits i and i + 1: in a chain of overlapping candidates, every other one
// from the first.
inline std::uint64_t greedy_pairs(std::uint64_t candidates) noexcept {
    std::uint64_t taken = 0;
    while (candidates != 0) {
        const unsigned i = low_bit(candidates);
        taken |= std::uint64_t{1} << i;
        candidates &= i < 62 ? from_bit(i + 2) : 0;
    }
    return taken;
}

// a when take holds, else b, by masks: compilers make a branch of the plain
// choice, which mispredicts where the choice follows the text.
template <class T>
inline T* choose(bool take, T* a, T* b) noexcept {
    const std::uintptr_t mask = 0 - static_cast<std::uintptr_t>(take);
    return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(a) & mask) |
                                (reinterpret_cast<std::uintptr_t>(b) & ~mask));
}

}  // namespace detail
}  // namespace exprlex
