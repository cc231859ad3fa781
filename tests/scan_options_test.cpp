// Comments and runs of blanks as tokens: the edges of the new tokens, and the
// properties of every run with them, on every path, over the shared table.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "invariants.hpp"
#include "lex_check.hpp"
#include "scan_table.hpp"

using namespace std::string_literals;
using exprlex::scan_options;
using exprlex::token_kind;

namespace scan_options_test {
namespace {

constexpr auto com = token_kind::comment;
constexpr auto bl = token_kind::blank;
constexpr auto sym = token_kind::symbol;

struct edge_row {
    std::string text;
    std::vector<scan_table::view> views;
};

// Each view with both new kinds on, scanned from an exact copy of the text,
// and on every path with the text placed anywhere in a block.
TEST(ScanOptions, EdgesOfCommentsAndBlanks) {
    const edge_row rows[] = {
        // A line comment stops before its line feed, which begins the blanks.
        {"a # c", {{sym, "a", 0}, {bl, " ", 1}, {com, "# c", 2}}},
        {"a // c\n b",
         {{sym, "a", 0}, {bl, " ", 1}, {com, "// c", 2}, {bl, "\n ", 6}, {sym, "b", 8}}},
        {"#\n", {{com, "#", 0}, {bl, "\n", 1}}},
        {"x\r\n# c\r\n", {{sym, "x", 0}, {bl, "\r\n", 1}, {com, "# c\r", 3}, {bl, "\n", 7}}},
        // Block comments, closed and not, and the opener's '*' closing nothing.
        {"/**/x", {{com, "/**/", 0}, {sym, "x", 4}}},
        {"/*/", {{com, "/*/", 0}}},
        {"a /* open", {{sym, "a", 0}, {bl, " ", 1}, {com, "/* open", 2}}},
        {"/* a */ */",
         {{com, "/* a */", 0}, {bl, " ", 7}, {token_kind('*'), "*", 8}, {token_kind('/'), "/", 9}}},
        // '/' is an operator unless '/' or '*' follows it; a final '#' is an error.
        {"x / y//z",
         {{sym, "x", 0},
          {bl, " ", 1},
          {token_kind('/'), "/", 2},
          {bl, " ", 3},
          {sym, "y", 4},
          {com, "//z", 5}}},
        {"/", {{token_kind('/'), "/", 0}}},
        {"a #", {{sym, "a", 0}, {bl, " ", 1}, {token_kind::error, "#", 2}}},
        // Openers inside strings open nothing, and blanks there are the body's.
        {"'# /* ' #c", {{token_kind::string, "# /* ", 1}, {bl, " ", 7}, {com, "#c", 8}}},
        // Every blank byte in one run; 7 and 14 are none.
        {"\b\t\n\v\f\r x", {{bl, "\b\t\n\v\f\r ", 0}, {sym, "x", 7}}},
        {"\a\x0e", {{token_kind::error, "\a\x0e", 0}, {token_kind::error, "\x0e", 1}}},
        // An error's view takes the byte after it, a blank that is a token too.
        {"$ ", {{token_kind::error, "$ ", 0}, {bl, " ", 1}}},
        {"", {}},
        {"  ", {{bl, "  ", 0}}},
    };
    for (const edge_row& row : rows) {
        SCOPED_TRACE("text \"" + lex_check::show(row.text) + "\"");
        const lex_check::exact_copy copy(row.text);
        exprlex::scanner scanner(copy.view(), scan_options::comments_and_blanks);
        std::vector<scan_table::view> got;
        exprlex::token_view v;
        while (scanner.next(v)) {
            got.push_back({v.kind, std::string(v.text), v.offset, v.escaped});
        }
        ASSERT_EQ(got.size(), row.views.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("view " + std::to_string(i));
            EXPECT_EQ(got[i].kind, row.views[i].kind);
            EXPECT_EQ(lex_check::show(got[i].text), lex_check::show(row.views[i].text));
            EXPECT_EQ(got[i].offset, row.views[i].offset);
        }
        EXPECT_EQ(invariants::check_scan_options(copy.view()), "");
        lex_check::expect_on_every_path_in_blocks(row.text, scan_options::comments_and_blanks);
    }
}

// Every row of the shared table, alone and placed anywhere in a block, with
// each choice of the new kinds on every path.
TEST(ScanOptions, EveryTableRowOnEveryPath) {
    for (const scan_table::group& group : scan_table::load()) {
        SCOPED_TRACE(group.name);
        for (const scan_table::row& row : group.rows) {
            SCOPED_TRACE("text \"" + lex_check::show(row.text) + "\"");
            EXPECT_EQ(invariants::check_scan_options(lex_check::exact_copy(row.text).view()), "");
            const std::string after = "\n" + std::string(70, ' ');
            for (std::size_t at = 0; at < 64; ++at) {
                const std::string placed = std::string(at, ' ') + row.text + after;
                EXPECT_EQ(invariants::check_scan_options(lex_check::exact_copy(placed).view()), "")
                    << "placed at " << at;
            }
        }
    }
}

// Comments and blanks that run across blocks, batches and the text's last
// bytes, where the bulk path hands them on.
TEST(ScanOptions, LongCommentsAndBlanksAcrossBlocks) {
    for (const std::size_t n : {1u, 62u, 63u, 64u, 65u, 66u, 127u, 128u, 129u, 300u}) {
        for (const std::string& pattern :
             {"x"s + std::string(n, ' ') + "y", "x#"s + std::string(n, 'c') + "\n y",
              "x/*"s + std::string(n, 'c') + "*/y", "x/*"s + std::string(n, '*') + "/ y",
              "x//"s + std::string(n, '/'), "x /*"s + std::string(n, ' ')}) {
            std::string text;
            // Enough of them to fill more than one batch.
            for (int k = 0; k < 100; ++k) {
                text += pattern + std::string(static_cast<std::size_t>(k % 7), '\t');
            }
            SCOPED_TRACE("n " + std::to_string(n) + ", \"" + lex_check::show(pattern) + "\"");
            EXPECT_EQ(invariants::check_scan_options(lex_check::exact_copy(text).view()), "");
        }
    }
}

// A copy of a scanner with options scans on as the original does, on every
// path, from points inside batches and across them.
TEST(ScanOptions, CopiesKeepTheOptions) {
    using exprlex::detail::scan_path;
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += i % 3 == 0 ? "a /* c */\n" : i % 3 == 1 ? "  b # d\n" : "'s' 1\t";
    }
    EXPECT_EQ(invariants::check_scan_options(text), "");
    for (const scan_path path :
         {scan_path::plain, scan_path::blocks, scan_path::sse2, scan_path::avx2}) {
        SCOPED_TRACE(static_cast<int>(path));
        std::vector<std::size_t> offsets;
        exprlex::token_view v;
        for (exprlex::scanner all(text, path, scan_options::comments_and_blanks); all.next(v);) {
            offsets.push_back(v.offset);
        }
        exprlex::scanner original(text, path, scan_options::comments_and_blanks);
        for (std::size_t i = 0; original.next(v); ++i) {
            if (i % 97 != 0) {
                continue;
            }
            exprlex::scanner copy(original);
            std::vector<std::size_t> rest(offsets.begin(),
                                          offsets.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            for (exprlex::token_view w; copy.next(w);) {
                rest.push_back(w.offset);
            }
            ASSERT_EQ(rest, offsets) << "copied after view " << i;
        }
    }
}

// The tokenizer owns the new tokens too, and stops at the first error as ever.
TEST(ScanOptions, TokenizerGivesCommentsAndBlanks) {
    exprlex::tokenizer lexer(scan_options::comments_and_blanks);
    EXPECT_FALSE(lexer.tokenize("a /* b */ $ c"));
    std::vector<std::string> texts;
    for (const exprlex::token& t : lexer.tokens()) {
        texts.push_back(t.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", " ", "/* b */", " ", "$ "s}));
    EXPECT_EQ(lexer.tokens()[2].kind, com);
    lexer.reset();
    EXPECT_TRUE(lexer.tokenize("a # b"));
    EXPECT_EQ(lexer.tokens().size(), 3u);
    exprlex::tokenizer blanks(scan_options::blanks);
    EXPECT_TRUE(blanks.tokenize("a # b"));
    ASSERT_EQ(blanks.tokens().size(), 2u);
    EXPECT_EQ(blanks.tokens()[1].kind, bl);
}

}  // namespace
}  // namespace scan_options_test
