// The bulk path's bit primitives, each with a short table. Masks are written
// as strings, the first character for bit 0: 'x' for a set bit, '.' for a
// clear one, and bits past the string clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exprlex/bits.hpp"

namespace detail = exprlex::detail;

namespace bits_test {
namespace {

// Bit i comes from character i, so "x..x" gives 9. The comparison is widened to 64 bits before the
// shift, as a plain int could not reach the upper bits. A string may hold at most 64 characters,
// since a shift by 64 or more is undefined.
std::uint64_t mask(const std::string& bits) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        m |= std::uint64_t{bits[i] == 'x'} << i;
    }
    return m;
}

std::string show(std::uint64_t m) {
    std::string s;
    for (unsigned i = 0; i < 64; ++i) {
        s += ((m >> i) & 1) != 0 ? 'x' : '.';
    }
    // Trailing clear bits are cut, so the mask 5 reads "x.x". For a zero mask find_last_of returns
    // npos, and npos + 1 wraps to 0, which leaves an empty string.
    return s.substr(0, s.find_last_of('x') + 1);
}

struct row {
    std::string a;
    std::string b;
    std::string want;
};

// The table's length is part of the parameter type, so a table passed here must have exactly four
// rows.
template <class F>
void expect_rows(const row (&rows)[4], F f) {
    for (const row& r : rows) {
        SCOPED_TRACE("a " + r.a + ", b " + r.b);
        // The expected string goes through mask and show as well, so one written with trailing
        // dots still compares equal, and a failure prints patterns instead of large numbers.
        EXPECT_EQ(show(f(mask(r.a), mask(r.b))), show(mask(r.want)));
    }
}

// In the second row the marks at bits 4 and 7 keep the runs 4-5 and 7, while the unmarked run 0-2
// drops out.
TEST(Bits, RunsFromTheirFirstBits) {
    const row rows[] = {
        {"xxx.xx.x", "x.......", "xxx"},
        {"xxx.xx.x", "....x..x", "....xx.x"},
        {"xxx.xx.x", "", ""},
        {std::string(64, 'x'), "x", std::string(64, 'x')},
    };
    expect_rows(rows, detail::runs_from);
}

// The result is the bit just past a marked run: run 4-5 with a mark at 5 gives bit 6. A mark in a
// gap gives nothing, and two marks in one run still give a single bit.
TEST(Bits, AfterRunsHoldingAMark) {
    const row rows[] = {
        {"xxx.xx..", ".x......", "...x"},
        {"xxx.xx..", ".x...x..", "...x..x"},
        {"xxx.xx..", "...x....", ""},
        {"..xxx", "..x.x", ".....x"},
    };
    expect_rows(rows, detail::after_runs_with);
}

// The first mark of a run is dropped and the others stay: with runs 0-4 and 6-7, marks 1, 3, 6 and
// 7 leave 3 and 7.
TEST(Bits, LaterMarksInARun) {
    const row rows[] = {
        {"xxxxx.xx", ".x.x..xx", "...x...x"},
        {"xxxxx.xx", ".x....x.", ""},
        {"xx.xx", "x..x.", ""},
        {"xxxxxx", "xxxxxx", ".xxxxx"},
    };
    expect_rows(rows, detail::later_in_runs);
}

// A quote is escaped by an odd run of backslashes just before it. Each row
// is the quotes and the backslashes of a text: \' then \\' then a\\\' then '\'a'.
TEST(Bits, UnescapedByOddRuns) {
    const row rows[] = {
        {".x", "x.", ""},
        {"..x", "xx.", "..x"},
        {"....x", ".xxx.", ""},
        {"x.x.x", ".x...", "x...x"},
    };
    expect_rows(rows, detail::unescaped);
}

// Bit i of the result is the parity of bits 0 to i, so marks at 0 and 4 set bits 0 to 3, and a
// lone mark at 1 sets everything from there to bit 63.
TEST(Bits, PrefixParity) {
    const struct {
        std::string x;
        std::string want;
    } rows[] = {
        {"x...x", "xxxx"},
        {"x.x.x.x", "xx..xx"},
        {"", ""},
        {".x" + std::string(62, '.'), std::string(1, '.') + std::string(63, 'x')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(show(detail::prefix_xor(mask(r.x))), show(mask(r.want)));
    }
}

// Overlapping pairs are taken every other one from the first of each chain.
TEST(Bits, GreedyPairs) {
    // In the third row bit 0 stands alone, and the chain 2-5 starts its own count, giving 2 and 4.
    const struct {
        std::string candidates;
        std::string taken;
    } rows[] = {
        {"xx", "x"},
        {"xxx.x", "x.x.x"},
        {"x.xxxx", "x.x.x"},
        {std::string(63, '.') + "x", std::string(63, '.') + "x"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.candidates);
        EXPECT_EQ(show(detail::greedy_pairs(mask(r.candidates))), show(mask(r.taken)));
    }
}

// Only the run that touches bit 63 counts. A lone top bit is odd, and the 61 bits from 3 to 63 are
// odd too, while a full word is a run of 64 and so even.
TEST(Bits, OddRunAtTheTop) {
    const struct {
        std::string x;
        bool odd;
    } rows[] = {
        {std::string(63, '.') + "x", true},    {std::string(62, '.') + "xx", false},
        {std::string(64, 'x'), false},         {"x" + std::string(61, '.') + "x", false},
        {std::string(61, 'x') + ".xx", false}, {"..." + std::string(61, 'x'), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(detail::odd_run_at_top(mask(r.x)), r.odd);
    }
}

TEST(Bits, RangesAndRunEnds) {
    EXPECT_EQ(show(detail::bits_between(2, 4)), "..xxx");
    EXPECT_EQ(detail::bits_between(0, 63), detail::all_bits);
    EXPECT_EQ(show(detail::after_bit(61)), std::string(62, '.') + "xx");
    // Nothing lies above bit 63. This is the edge case for a shift by bit + 1, which would be
    // undefined here.
    EXPECT_EQ(detail::after_bit(63), 0u);
    EXPECT_EQ(show(detail::run_firsts(mask("xx.xxx.x"))), "x..x...x");
    EXPECT_EQ(show(detail::run_lasts(mask("xx.xxx.x"))), ".x...x.x");
    EXPECT_EQ(detail::low_bit(mask("...x.x")), 3u);
    EXPECT_EQ(detail::high_bit(mask("...x.x")), 5u);
    EXPECT_EQ(detail::bit_count(mask("...x.xx")), 3u);
#ifdef EXPRLEX_AVX2_BLOCKS
    // The function is called only where the processor reports BMI. A zero mask has no lowest bit
    // and must give 64.
    if (__builtin_cpu_supports("bmi")) {
        EXPECT_EQ(detail::low_bit_or_64(mask("..x")), 2u);
        EXPECT_EQ(detail::low_bit_or_64(0), 64u);
    }
#endif
}

}  // namespace
}  // namespace bits_test
