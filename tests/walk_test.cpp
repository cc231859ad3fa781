// Stage 4 of the bulk path: the walk from a block's token masks to batch
// entries, on every path's walk and with each choice of comments and blanks
// as tokens, against the entries made one token at a time from the same masks.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "scan_table.hpp"

namespace detail = exprlex::detail;
using detail::batch_entry;
using detail::scan_path;
using exprlex::token_kind;

namespace walk_test {
namespace {

constexpr unsigned comments = detail::with_comments;
constexpr unsigned blanks = detail::with_blanks;
constexpr unsigned both = comments | blanks;

// The entries of the tokens the masks mark, one token at a time. With
// comments as tokens, one begins at '#' or at a '/' that the comments mask
// marks, and with blanks, each run of blanks is one. With both, the block's
// tokens abut: each ends just before the next begins, the last one where the
// last mask says.
std::vector<batch_entry> by_hand(const char* p, const detail::block_tokens& t, unsigned options) {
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
        const bool next = options == both && k + 1 < firsts.size();
        if (next) {
            EXPECT_EQ(firsts[k + 1], j + 1) << "the masks leave a gap after token " << k;
        }
        const unsigned end = next ? firsts[k + 1] : j + 1;
        const char c = p[i];
        const bool escaped = ((t.escaped >> j) & 1) != 0;
        if (((t.pairs >> i) & 1) != 0) {
            out.push_back(batch_entry::of(p + i, 2, detail::pair_kind(c, p[i + 1])));
        } else if ((options & comments) != 0 && (c == '#' || ((t.comments >> i) & 1) != 0)) {
            out.push_back(batch_entry::of(p + i, end - i, token_kind::comment));
        } else if ((options & blanks) != 0 && exprlex::chars::is_blank(c)) {
            out.push_back(batch_entry::of(p + i, end - i, token_kind::blank));
        } else if (exprlex::chars::is_alpha(c)) {
            out.push_back(batch_entry::of(p + i, end - i, token_kind::symbol));
        } else if (exprlex::chars::is_decimal(c) || c == '.') {
            out.push_back(batch_entry::of(p + i, end - i, token_kind::number));
        } else if (c == '\'') {
            out.push_back(batch_entry::of(p + i + 1, end - i - 2, token_kind::string, escaped));
        } else if (exprlex::chars::is_operator_start(c)) {
            out.push_back(batch_entry::of(p + i, 1, exprlex::operator_kind(c)));
        } else {
            // An error's view takes the byte after it too.
            out.push_back(batch_entry::of(p + i, 2, token_kind::error));
        }
    }
    return out;
}

template <class Path, unsigned Options>
void expect_walk(const char* p, const detail::block_tokens& t, const char* name) {
    SCOPED_TRACE(name);
    const std::vector<batch_entry> want = by_hand(p, t, Options);
    // The walk may write up to three entries past the block's tokens, seven
    // with comments or blanks, and none past those.
    const std::size_t room = want.size() + (Options == 0 ? 3 : 7);
    const batch_entry untouched{nullptr, ~std::uint64_t{0}};
    std::vector<batch_entry> got(room + detail::abutting_group, untouched);
    // Each entry points shift bytes on from where its token was read.
    const std::uintptr_t shift = 3 * 64 + 5;
    const batch_entry* end = detail::walk<Path, Options>(p, t, got.data(), shift);
    ASSERT_EQ(static_cast<std::size_t>(end - got.data()), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("token " + std::to_string(k));
        EXPECT_EQ(static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(got[k].first) -
                                              shift - reinterpret_cast<std::uintptr_t>(p)),
                  want[k].first - p);
        EXPECT_EQ(got[k].kind(), want[k].kind());
        EXPECT_EQ(got[k].length(), want[k].length());
        EXPECT_EQ(got[k].escaped(), want[k].escaped());
    }
    for (std::size_t k = room; k < got.size(); ++k) {
        EXPECT_TRUE(got[k].first == nullptr && got[k].info == untouched.info)
            << "entry " << k << " written, past the room for " << want.size() << " tokens";
    }
}

// What an earlier block left open where a block begins: nothing, a string,
// a name or a number that goes on into it, or a run of blanks that reached
// its end.
enum class before { nothing, string, name, number, blanks };

// The token masks of the block at p, in a text of n bytes with one before
// it, made by the earlier stages as the block loop makes them after what b
// says; false when the loop walks no tokens in that block.
template <unsigned Options>
bool masks_of(const char* p, std::size_t n, before b, detail::block_tokens& t) {
    using open_kind = detail::block_carry::open_kind;
    const detail::block_masks m = detail::classify_portable(p);
    detail::block_carry carry;
    carry.start = p - 1;
    carry.open = b == before::string   ? open_kind::string
                 : b == before::name   ? open_kind::name
                 : b == before::number ? open_kind::number
                                       : open_kind::nothing;
    const detail::word_continued w = detail::continue_word(m, carry);
    if (w.plain != nullptr || w.whole) {
        return false;
    }
    detail::block_regions r =
        detail::find_regions<detail::portable_path>(p, p + n, m, carry, w.run);
    if (b == before::blanks && (Options & blanks) != 0) {
        const std::uint64_t run = detail::runs_from(m.blank, 1);
        if (run == detail::all_bits) {
            return false;
        }
        r.inside |= run;
    }
    if (r.all_string) {
        return false;
    }
    t = detail::find_tokens<Options>(p, m, r, w, carry);
    return true;
}

// The block at the start of text, walked on every path of this machine with
// the given options.
template <unsigned Options>
void expect_walks_agree(const std::string& text, before b) {
    SCOPED_TRACE("options " + std::to_string(Options));
    // One byte before the block, and as far after it as the earlier stages read.
    std::string buffer = "=" + text;
    buffer.resize(std::max<std::size_t>(buffer.size(), 1 + 64 + 65), ' ');
    const char* const p = buffer.data() + 1;
    detail::block_tokens t;
    if (!masks_of<Options>(p, buffer.size() - 1, b, t)) {
        return;
    }
    expect_walk<detail::portable_path, Options>(p, t, "portable");
#ifdef EXPRLEX_SSE2_BLOCKS
    expect_walk<detail::sse2_path, Options>(p, t, "sse2");
#else
    EXPECT_FALSE(machine_paths::has(scan_path::sse2)) << "a machine with sse2 walks without it";
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
    if (machine_paths::has(scan_path::avx2)) {
        expect_walk<detail::avx2_path, Options>(p, t, "avx2, with tzcnt");
    }
#else
    EXPECT_FALSE(machine_paths::has(scan_path::avx2)) << "a machine with avx2 walks without it";
#endif
}

// The same with each choice of comments and blanks as tokens.
void expect_every_option(const std::string& text, before b = before::nothing) {
    SCOPED_TRACE("text \"" + lex_check::show(text) + "\"");
    expect_walks_agree<0>(text, b);
    expect_walks_agree<comments>(text, b);
    expect_walks_agree<blanks>(text, b);
    expect_walks_agree<both>(text, b);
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
    for (const std::string& text : rows) {
        expect_every_option(text);
    }
}

// A block of 64 bytes whose last token is a comment that ends on its last
// byte, after the tokens of prefix.
std::string ending_in_comment(const std::string& prefix) {
    return prefix + "/*" + std::string(60 - prefix.size(), 'c') + "*/";
}

struct walk_row {
    std::string text;
    // The block's tokens with both comments and blanks among them.
    unsigned tokens;
    before after = before::nothing;
};

// Blocks around the ends of the walk's groups of four and of eight, tokens
// on the block's last byte, and the mends of pairs, '/' comments and
// escaped strings, one by one and more than go without a branch.
TEST(Walk, GroupsAndMendsWithCommentsAndBlanks) {
    const walk_row rows[] = {
        // A run of blanks to the block's end is left open, as is a comment.
        {std::string(64, ' '), 0},
        {"/*" + std::string(70, 'c'), 0},
        {"x" + std::string(63, ' '), 1},
        {ending_in_comment(""), 1},
        {std::string(63, ' ') + "$", 2},
        {"a '" + std::string(60, 's') + "'", 3},
        // A pair on the last byte ends the tokens before it.
        {std::string(62, ' ') + "a<=", 2},
        {ending_in_comment("a<=b #c\n"), 7},
        {ending_in_comment("a<=b #c\n'\\''"), 8},
        {ending_in_comment("a<=b #c\n'\\'' "), 9},
        {ending_in_comment("x:=1.5e3//c\n$ 'a\\\\b'>=y\t#z\n!"), 15},
        {ending_in_comment("x:=1.5e3//c\n$ 'a\\\\b'>=y\t#z\n!?"), 16},
        {[] {
             std::string s;
             for (int k = 0; k < 32; ++k) {
                 s += " +";
             }
             return s;
         }(),
         64},
        // One, two and five '/' comments, among pairs one to five.
        {ending_in_comment("//a\n"), 3},
        {"/**/ //a\n/*b*/ //c\n#d\n/**/+", 12},
        {"a<=b/**/<=c<=d//x\n<=e<=f/*y*/", 15},
        {"'\\n'/**/'\\\\'#c\n'x'//y\n'\\''<>'a'", 11},
        // Tokens that begin past the block's first byte.
        {"bc 'd'", 2, before::name},
        {"12+3", 2, before::number},
        {"xyz' a//q\n+", 5, before::string},
        {"   a b/**/", 4, before::blanks},
    };
    for (const walk_row& row : rows) {
        SCOPED_TRACE("text \"" + lex_check::show(row.text) + "\"");
        std::string buffer = "=" + row.text;
        buffer.resize(std::max<std::size_t>(buffer.size(), 1 + 64 + 65), ' ');
        detail::block_tokens t;
        ASSERT_TRUE(masks_of<both>(buffer.data() + 1, buffer.size() - 1, row.after, t));
        EXPECT_EQ(detail::bit_count(t.first), row.tokens);
        expect_every_option(row.text, row.after);
    }
}

// Every row of the shared table, from the block's first byte and ending on
// its last, with each choice of options.
TEST(Walk, TableRowsWithEveryOption) {
    for (const scan_table::group& group : scan_table::load()) {
        SCOPED_TRACE(group.name);
        for (const scan_table::row& row : group.rows) {
            expect_every_option(row.text);
            if (row.text.size() < 64) {
                expect_every_option(std::string(64 - row.text.size(), ' ') + row.text);
            }
        }
    }
}

TEST(Walk, RandomBlocks) {
    std::mt19937 rng(20261225);
    const std::vector<std::string> pieces = {
        "a",  "x1", "42", ".5",   "1e+5", "+",     "<=", ">>", "<<", "<>",   "=",    "(",    " ",
        "  ", "\t", "\n", "\r\n", "'q'",  "'\\n'", "'",  "\\", "$",  "&",    ";",    "<",    "!=",
        ":=", "*",  "/",  "#",    "//",   "/*",    "*/", "**", "_",  "\x80", "/**/", "//\n", "#\n"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> state(0, 4);
    for (int n = 0; n < 5000 && !HasFailure(); ++n) {
        std::string text;
        while (text.size() < 64 + 65) {
            text += pieces[pick(rng)];
        }
        expect_every_option(text, static_cast<before>(state(rng)));
    }
}

}  // namespace
}  // namespace walk_test
