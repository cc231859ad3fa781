// Stage 3 of the bulk path: the token masks of single blocks. Below the
// stage's limit, its first and last masks mark exactly the first and last
// bytes of the tokens that the plain scanner finds, and the limit is where
// a plain token begins; a table shows what the masks settle and what they
// leave to the plain scanner.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/regions.hpp"
#include "exprlex/bulk/tokens.hpp"
#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"

namespace detail = exprlex::detail;
using detail::block_step;
using open_kind = detail::block_carry::open_kind;

namespace tokens_test {
namespace {

// Stages 1 to 3 over the block at p of a text that ends at end, with what
// the blocks before left open.
struct staged {
    detail::word_continued word;
    detail::block_regions regions;
    detail::block_tokens tokens;
};

staged run_stages(const char* p, const char* end, detail::block_carry& carry) {
    staged s;
    const detail::block_masks m = detail::classify_portable(p);
    s.word = detail::continue_word(m, carry);
    if (s.word.plain != nullptr || s.word.whole) {
        return s;
    }
    s.regions = detail::find_regions<detail::portable_path>(p, end, m, carry, s.word.run);
    if (!s.regions.all_string) {
        s.tokens = detail::find_tokens(p, m, s.regions, s.word, carry);
    }
    return s;
}

// The plain scanner's tokens of a text, each by the bytes it was scanned from.
struct span {
    std::size_t begin;
    std::size_t end;
    bool pair;
    bool escaped;
};

std::vector<span> plain_spans(const std::string& text) {
    std::vector<span> out;
    exprlex::scanner scanner(text, detail::scan_path::plain);
    exprlex::token_view v;
    while (scanner.next(v)) {
        // Only the pairs are operators of two characters.
        const bool pair =
            v.text.size() == 2 && std::string_view(exprlex::kind_family(v.kind)) == "operator";
        out.push_back({v.source_begin(), v.source_end(), pair, v.escaped});
    }
    return out;
}

// Checks the token masks of the first block of text, which has more than a
// block's reach, against the plain scanner's tokens.
void expect_masks_agree(const std::string& text) {
    SCOPED_TRACE("text \"" + lex_check::show(text) + "\"");
    detail::block_carry carry;
    const staged s = run_stages(text.data(), text.data() + text.size(), carry);
    if (s.regions.all_string) {
        // A string from the first byte to past the end: no token in the block.
        return;
    }
    const detail::block_tokens& t = s.tokens;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t pairs = 0;
    std::uint64_t escaped = 0;
    bool limit_starts_a_token = t.limit == 64;
    for (const span& sp : plain_spans(text)) {
        if (sp.begin == t.limit) {
            limit_starts_a_token = true;
        }
        if (sp.begin >= t.limit || sp.end > 64) {
            continue;
        }
        first |= std::uint64_t{1} << sp.begin;
        last |= std::uint64_t{1} << (sp.end - 1);
        pairs |= std::uint64_t{sp.pair} << sp.begin;
        escaped |= std::uint64_t{sp.escaped} << (sp.end - 1);
    }
    EXPECT_TRUE(limit_starts_a_token) << "limit " << t.limit;
    EXPECT_EQ(t.first, first);
    EXPECT_EQ(t.last, last);
    EXPECT_EQ(t.pairs & t.first, pairs);
    EXPECT_EQ(t.escaped & t.last, escaped);
}

// What the masks settle, and where they leave a word or a pair to the plain
// scanner: the limit and the step there, each text padded to a block.
TEST(Tokens, WhatTheMasksSettle) {
    const struct {
        std::string text;
        unsigned limit;
        block_step step;
    } rows[] = {
        {"rate:=base*1.5e3+(x1-.5)/y_2 <= 7. ; 'it' a&&b size+1", 64, block_step::next_block},
        {"1e+5 1E-5 .e5 0.5e+7", 64, block_step::next_block},
        {"x <<= y === z", 64, block_step::next_block},
        // The number rule: a second '.', an exponent letter last or doubled,
        // a letter in a number, a second sign, a '.' after the exponent.
        {"a 1.2.3", 2, block_step::plain},
        {"a 1e x", 2, block_step::plain},
        {"a 1e5e3", 2, block_step::plain},
        {"a 12abc", 2, block_step::plain},
        {"a 1e+-5", 2, block_step::plain},
        {"a 1e5.2", 2, block_step::plain},
        // A name with a '.' or a sign in it, and a word that starts with '_'.
        {"a b.c", 2, block_step::plain},
        {"a x1e+5", 2, block_step::plain},
        {"a _x", 2, block_step::plain},
        // Only the first unsettled word stops the tokens.
        {"a 1..2 _x", 2, block_step::plain},
    };
    for (const auto& r : rows) {
        std::string text = r.text;
        text.resize(65 + 16, ' ');
        SCOPED_TRACE("text \"" + r.text + "\"");
        detail::block_carry carry;
        const staged s = run_stages(text.data(), text.data() + text.size(), carry);
        EXPECT_EQ(s.tokens.limit, r.limit);
        EXPECT_EQ(static_cast<int>(s.tokens.step), static_cast<int>(r.step));
        expect_masks_agree(text);
    }
}

// A word or a pair at the block's end: a name of letters, digits and '_' or
// a number of digits goes on into the next block; another name or number is
// scanned as such from its start, and anything else, and a pair that begins
// on the last byte, is left to a step of the plain scanner.
TEST(Tokens, WordsAndPairsAtTheEnd) {
    const struct {
        std::string end;
        unsigned limit;
        block_step step;
        open_kind carried;
    } rows[] = {
        {" abc", 61, block_step::next_block, open_kind::name},
        {" 123", 61, block_step::next_block, open_kind::number},
        {" 1.5", 61, block_step::number, open_kind::nothing},
        {" a.b", 61, block_step::name, open_kind::nothing},
        {" _ab", 61, block_step::plain, open_kind::nothing},
        {"  <", 63, block_step::plain, open_kind::nothing},
        {"  +", 64, block_step::next_block, open_kind::nothing},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("block ending \"" + r.end + "\"");
        std::string text(64 - r.end.size(), ' ');
        text += r.end;
        text += "= 5 rest of the text";
        detail::block_carry carry;
        const staged s = run_stages(text.data(), text.data() + text.size(), carry);
        EXPECT_EQ(s.tokens.limit, r.limit);
        EXPECT_EQ(static_cast<int>(s.tokens.step), static_cast<int>(r.step));
        EXPECT_EQ(static_cast<int>(carry.open), static_cast<int>(r.carried));
        expect_masks_agree(text);
    }
}

// A name or a number that an earlier block left open, as the next block
// takes it: ended by the run of its characters, or left to the plain scanner
// from its start.
TEST(Tokens, WordsFromTheBlockBefore) {
    const struct {
        std::string before;
        std::string next;
        // Where the word ends in the next block, or -1 when the plain scanner takes it.
        int end;
    } rows[] = {
        {"abc", "de_9 + x", 4}, {"abc", " + x", 0}, {"123", "45 + x", 2},
        {"123", ".5 + x", -1},  {"abc", ".d", -1},  {"123", "e5", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before + "|" + r.next);
        std::string text(64 - r.before.size(), ' ');
        text += r.before + r.next;
        text.resize(64 + 65 + 8, ' ');
        detail::block_carry carry;
        run_stages(text.data(), text.data() + text.size(), carry);
        ASSERT_TRUE(carry.open == open_kind::name || carry.open == open_kind::number);
        const char* word = text.data() + 64 - r.before.size();
        const staged s = run_stages(text.data() + 64, text.data() + text.size(), carry);
        if (r.end < 0) {
            EXPECT_EQ(s.word.plain, word);
        } else {
            EXPECT_EQ(s.word.closed, word);
            EXPECT_EQ(s.word.end, static_cast<unsigned>(r.end));
        }
    }
}

// Random blocks of word characters, operators, signs and marks.
TEST(Tokens, RandomBlocks) {
    std::mt19937 rng(20261225);
    const std::vector<std::string> pieces = {"a",  "e", "E",  "x_", "_", "1", "09", ".",  "+", "-",
                                             "<",  ">", "=",  "!",  ":", "(", "*",  "/",  " ", "  ",
                                             "\n", "'", "\\", "#",  "$", "&", "1e", "e+", ";"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int n = 0; n < 20000 && !HasFailure(); ++n) {
        std::string text;
        while (text.size() < 64 + 65) {
            text += pieces[pick(rng)];
        }
        expect_masks_agree(text);
    }
}

}  // namespace
}  // namespace tokens_test
