// The last bytes of a text, fewer than a block's reach, which the bulk path
// scans from a copy with blanks after it: on every path's stages, against
// the plain scanner one token at a time on the text itself.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/classify_avx2.hpp"
#include "exprlex/bulk/classify_sse2.hpp"
#include "exprlex/bulk/read_blocks.hpp"
#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"
#include "machine_paths.hpp"

namespace detail = exprlex::detail;
using detail::batch_entry;

namespace tail_test {
namespace {

std::vector<batch_entry> by_plain_scanner(const char* p, const char* end) {
    std::vector<batch_entry> out;
    detail::cursor c{p, end};
    batch_entry e{};
    while (!c.at_end() && detail::read_token(c, e)) {
        out.push_back(e);
    }
    return out;
}

// The tail's entries, with room for one block each call when tight, and
// where the calls leave the cursor.
template <class Path>
std::vector<batch_entry> by_tail(const char* p, const char* end, bool tight) {
    std::vector<batch_entry> out;
    detail::cursor c{p, end};
    std::vector<batch_entry> batch(2 * detail::block_entries);
    const batch_entry* const room = batch.data() + (tight ? 0 : detail::block_entries);
    do {
        batch_entry* const last = detail::read_tail<Path>(c, batch.data(), room);
        out.insert(out.end(), batch.data(), last);
        EXPECT_TRUE(c.p >= p && c.p <= end);
        if (last == batch.data()) {
            break;
        }
    } while (!c.at_end());
    EXPECT_EQ(c.p, end) << "the tail stops before the end";
    return out;
}

void expect_entries(const std::vector<batch_entry>& got, const std::vector<batch_entry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(got[i].first, want[i].first);
        EXPECT_EQ(got[i].kind(), want[i].kind());
        EXPECT_EQ(got[i].length(), want[i].length());
        EXPECT_EQ(got[i].escaped(), want[i].escaped());
    }
}

template <class Path>
void expect_tail(const std::string& text, const char* name) {
    SCOPED_TRACE(name);
    // At the end of a heap block of its own size, so that a read past it is reported.
    const lex_check::exact_copy copy(text);
    const char* p = copy.view().data();
    const char* end = p + text.size();
    const std::vector<batch_entry> want = by_plain_scanner(p, end);
    for (const bool tight : {false, true}) {
        SCOPED_TRACE(tight ? "tight" : "roomy");
        expect_entries(by_tail<Path>(p, end, tight), want);
    }
}

// A short text as one block: the plain scanner's entries and the cursor at
// the end, or, declined, the cursor where it was. Returns whether it took it.
template <class Path>
bool expect_short(const std::string& text, const char* name) {
    SCOPED_TRACE(name);
    const lex_check::exact_copy copy(text);
    const char* p = copy.view().data();
    const char* end = p + text.size();
    std::vector<batch_entry> batch(detail::block_entries);
    detail::cursor c{p, end};
    batch_entry* const last = detail::read_short<Path>(c, batch.data());
    if (last == nullptr) {
        EXPECT_EQ(c.p, p) << "declined, but moved on";
        return false;
    }
    EXPECT_EQ(c.p, end);
    expect_entries(std::vector<batch_entry>(batch.data(), last), by_plain_scanner(p, end));
    return true;
}

// Whether read_short took the text on every path, each giving the plain
// scanner's entries where it did; all paths agree on whether.
bool expect_shorts(const std::string& text) {
    const bool taken = expect_short<detail::portable_path>(text, "portable");
#ifdef EXPRLEX_SSE2_BLOCKS
    EXPECT_EQ(expect_short<detail::sse2_path>(text, "sse2"), taken) << "sse2";
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
    if (machine_paths::has(detail::scan_path::avx2)) {
        EXPECT_EQ(expect_short<detail::avx2_path>(text, "avx2"), taken) << "avx2";
    }
#endif
    return taken;
}

void expect_tails_agree(const std::string& text) {
    SCOPED_TRACE("text \"" + lex_check::show(text) + "\"");
    expect_tail<detail::portable_path>(text, "portable");
#ifdef EXPRLEX_SSE2_BLOCKS
    expect_tail<detail::sse2_path>(text, "sse2");
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
    if (machine_paths::has(detail::scan_path::avx2)) {
        expect_tail<detail::avx2_path>(text, "avx2");
    }
#endif
    if (!text.empty() && text.size() <= static_cast<std::size_t>(detail::short_text)) {
        expect_shorts(text);
    }
}

// What runs into the last byte, where the blanks after the copy would
// change it were they taken as the text's: an open string or comment, a
// last '#', an error on the last byte, a word or a number that ends there,
// a pair cut short; and a text of a whole block of tokens.
TEST(Tail, WhatRunsIntoTheLastByte) {
    const std::string endings[] = {
        "",          " ",      "x",         "'",      "'open", "'a\\",   "'a\\'",   "'a\\\\",
        "#",         "a #",    "# note",    "/",      "/*",    "/* c *", "//",      "$",
        "a $",       "\\",     "a\\",       "abc_12", "_x",    "1.5e+",  "12e",     "1e",
        "1..2",      ".",      "<",         "a :",    "<<",    "x<=",    "'a' 'b'", "f(x) >= 2 & y",
        "/* c */ z", "# c\nq", "a 'b\\'c'",
    };
    for (const std::string& ending : endings) {
        for (std::size_t lead = 0; lead + ending.size() <= 64; ++lead) {
            std::string text;
            while (text.size() < lead) {
                text += "ab+1 "[text.size() % 5];
            }
            if (lead != 0) {
                text.back() = ' ';
            }
            expect_tails_agree(text + ending);
            if (HasFailure()) {
                return;
            }
        }
    }
    // A whole block of tokens, and a word that ends the block's last byte.
    expect_tails_agree(std::string(64, '+'));
    expect_tails_agree(std::string(63, ' ') + "x");
    expect_tails_agree(std::string(64, 'x'));
    expect_tails_agree(std::string(60, ' ') + "12.5");
}

TEST(Tail, RandomTexts) {
    std::mt19937 rng(20270102);
    const std::vector<std::string> pieces = {
        "a",  "x1",  "42",    ".5", "1e+", "e",  "+",  "<=", ">>", "=",  "(",
        " ",  "'q'", "'\\n'", "'",  "\\",  "$",  "&",  ";",  "<",  "!=", "  ",
        ":=", "*",   "#",     "//", "/*",  "*/", "\n", "_",  "."};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 64);
    for (int n = 0; n < 3000 && !HasFailure(); ++n) {
        std::string text;
        const std::size_t size = length(rng);
        while (text.size() < size) {
            text += pieces[pick(rng)];
        }
        text.resize(size);
        expect_tails_agree(text);
    }
}

}  // namespace

// A short text is one block unless something in it needs more: a comment,
// a string left open, or a word the masks leave to a plain scanner.
TEST(Short, TakesWhatOneBlockSettles) {
    const std::string taken[] = {
        "x",
        "a + b * 3",
        "f(x) >= 2 & y",
        "'a' 'b'",
        "a 'b\\'c'",
        "''",
        "$",
        "a $",
        "x<=",
        "<<",
        "1.5e+3 - .5",
        "a:=b!=c",
        "\\",
        "\t\r\n x \n",
        "\x80\xff",
        "'\\n'",
        "q;r,s",
        "7",
        "~^|&%*/-+?",
        std::string(32, 'x'),
        std::string(31, ' ') + "1",
        std::string(32, '+'),
    };
    for (const std::string& text : taken) {
        SCOPED_TRACE("text \"" + lex_check::show(text) + "\"");
        EXPECT_TRUE(expect_shorts(text));
    }
    const std::string declined[] = {
        "# note", "a # b", "x /* c */ y", "a // b", "/*", "'open", "a '", "'a\\'", "_x", "a_b.c",
    };
    for (const std::string& text : declined) {
        SCOPED_TRACE("text \"" + lex_check::show(text) + "\"");
        EXPECT_FALSE(expect_shorts(text));
    }
}

}  // namespace tail_test
