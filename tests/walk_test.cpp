// Stage 4 of the bulk path: the walk from a block's token masks to batch
// entries, on every path's walk, against the entries made one token at a
// time from the same masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/classify_avx2.hpp"
#include "exprlex/bulk/classify_sse2.hpp"
#include "exprlex/bulk/regions.hpp"
#include "exprlex/bulk/tokens.hpp"
#include "exprlex/bulk/walk.hpp"
#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"
#include "machine_paths.hpp"

namespace detail = exprlex::detail;
using detail::batch_entry;
using exprlex::token_kind;

namespace walk_test {
namespace {

// The entries of the tokens the masks mark, one token at a time.
std::vector<batch_entry> by_hand(const char* p, const detail::block_tokens& t) {
    std::vector<batch_entry> out;
    std::vector<unsigned> firsts;
    std::vector<unsigned> lasts;
    for (unsigned i = 0; i < 64; ++i) {
        if (((t.first >> i) & 1) != 0) {
            firsts.push_back(i);
        }
        if (((t.last >> i) & 1) != 0) {
            lasts.push_back(i);
        }
    }
    EXPECT_EQ(firsts.size(), lasts.size());
    for (std::size_t k = 0; k < firsts.size() && k < lasts.size(); ++k) {
        const unsigned i = firsts[k];
        const unsigned j = lasts[k];
        const char c = p[i];
        const bool escaped = ((t.escaped >> j) & 1) != 0;
        if (((t.pairs >> i) & 1) != 0) {
            out.push_back(batch_entry::of(p + i, 2, detail::pair_kind(c, p[i + 1])));
        } else if (exprlex::chars::is_alpha(c)) {
            out.push_back(batch_entry::of(p + i, j - i + 1, token_kind::symbol));
        } else if (exprlex::chars::is_decimal(c) || c == '.') {
            out.push_back(batch_entry::of(p + i, j - i + 1, token_kind::number));
        } else if (c == '\'') {
            out.push_back(batch_entry::of(p + i + 1, j - i - 1, token_kind::string, escaped));
        } else if (exprlex::chars::is_operator_start(c)) {
            out.push_back(batch_entry::of(p + i, 1, exprlex::operator_kind(c)));
        } else {
            // An error's view takes the byte after it too.
            out.push_back(batch_entry::of(p + i, 2, token_kind::error));
        }
    }
    return out;
}

template <class Path>
void expect_walk(const char* p, const detail::block_tokens& t, const char* name) {
    SCOPED_TRACE(name);
    const std::vector<batch_entry> want = by_hand(p, t);
    // The walk writes up to three entries past the block's tokens.
    std::vector<batch_entry> got(64 + 3);
    const batch_entry* end = detail::walk<Path>(p, t, got.data());
    ASSERT_EQ(static_cast<std::size_t>(end - got.data()), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("token " + std::to_string(k));
        EXPECT_EQ(got[k].first - p, want[k].first - p);
        EXPECT_EQ(got[k].kind(), want[k].kind());
        EXPECT_EQ(got[k].length(), want[k].length());
        EXPECT_EQ(got[k].escaped(), want[k].escaped());
    }
}

// The token masks of the first block of text, made by the earlier stages.
detail::block_tokens masks_of(const std::string& text) {
    const detail::block_masks m = detail::classify_portable(text.data());
    detail::block_carry carry;
    const detail::word_continued w = detail::continue_word(m, carry);
    const detail::block_regions r = detail::find_regions<detail::portable_path>(
        text.data(), text.data() + text.size(), m, carry, w.run);
    if (r.all_string) {
        return {};
    }
    return detail::find_tokens(text.data(), m, r, w, carry);
}

void expect_walks_agree(const std::string& text) {
    SCOPED_TRACE("text \"" + lex_check::show(text) + "\"");
    const detail::block_tokens t = masks_of(text);
    expect_walk<detail::portable_path>(text.data(), t, "portable");
#ifdef EXPRLEX_SSE2_BLOCKS
    expect_walk<detail::sse2_path>(text.data(), t, "sse2");
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
    if (machine_paths::has(detail::scan_path::avx2)) {
        expect_walk<detail::avx2_path>(text.data(), t, "avx2, with tzcnt");
    }
#endif
}

TEST(Walk, EveryKindOfToken) {
    const std::string rows[] = {
        // Each kind, a pair, strings with and without escapes, an error.
        "rate:=base*1.5e3+'it\\'s'-'' $ x<=y<>z!=w==v>>u<<t>=s ; a&b|c",
        // A block full of one-byte tokens, more than any walk step takes at once.
        std::string(64, '+'),
        // More pairs than go without a branch.
        "a<=b<=c<=d<=e<=f<=g",
        // Tokens up to the block's last byte.
        std::string(62, ' ') + "+-",
        // No token at all.
        std::string(64, ' '),
    };
    for (std::string text : rows) {
        text.resize(64 + 65, ' ');
        expect_walks_agree(text);
    }
}

TEST(Walk, RandomBlocks) {
    std::mt19937 rng(20261225);
    const std::vector<std::string> pieces = {"a", "x1", "42", ".5",  "+",     "<=", ">>",
                                             "=", "(",  " ",  "'q'", "'\\n'", "$",  "&",
                                             ";", "<",  "!=", "  ",  ":=",    "*"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int n = 0; n < 5000 && !HasFailure(); ++n) {
        std::string text;
        while (text.size() < 64 + 65) {
            text += pieces[pick(rng)];
        }
        expect_walks_agree(text);
    }
}

}  // namespace
}  // namespace walk_test
