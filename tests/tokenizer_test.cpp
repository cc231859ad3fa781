#include <gtest/gtest.h>

#include <string>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"

using namespace std::string_literals;
using exprlex::operator_kind;
using exprlex::token_kind;

namespace tokenizer_test {
namespace {

constexpr auto sym = token_kind::symbol;
constexpr auto err = token_kind::error;

// Before any run the end token is a default one: -1 wraps to the largest size_t, which means no
// offset.
TEST(Tokenizer, FreshStateHasDefaultEndToken) {
    const exprlex::tokenizer lexer;
    EXPECT_TRUE(lexer.tokens().empty());
    EXPECT_EQ(lexer.end_token().kind, token_kind::none);
    EXPECT_EQ(lexer.end_token().offset, static_cast<std::size_t>(-1));
}

TEST(Tokenizer, BlanksAndComments) {
    // An unclosed block comment runs to the end of the text and is no error. Skipped bytes still
    // count in offsets: before the lone y, comments, blanks and the line feed take 17 bytes, so y
    // is at 17.
    lex_check::expect_runs({
        {"", {}, true},
        {" \t\r\n", {}, true},
        {"\b\v\f", {}, true},
        {"# all of it", {}, true},
        {"#\n", {}, true},
        {"// line", {}, true},
        {"/**/", {}, true},
        {"/* a */ /* b */\n// c\n# d\n", {}, true},
        // The opener's characters never close it.
        {"/*/", {}, true},
        {"/* never closed *", {}, true},
        {"/* * / */x", {{sym, "x", 9}}, true},
        // Block comments do not nest.
        {"/* /* */ x */",
         {{sym, "x", 9}, {operator_kind('*'), "*", 11}, {operator_kind('/'), "/", 12}},
         true},
        // A line comment takes its carriage return and ends after the line feed.
        {"# c\r\nx", {{sym, "x", 5}}, true},
        {"a // c\nb", {{sym, "a", 0}, {sym, "b", 7}}, true},
        {"a#c\nb#d", {{sym, "a", 0}, {sym, "b", 4}}, true},
        {"/* c */ \t // d\n  y", {{sym, "y", 17}}, true},
        {"a /* open", {{sym, "a", 0}}, true},
        {"x\n\n  y\t", {{sym, "x", 0}, {sym, "y", 5}}, true},
    });
}

// The second character is whatever follows the offending one, even a blank, or NUL past the end. A
// '#' fails only as the last character, and '_' may continue a symbol but not start one. The s
// suffix keeps NULs that a plain literal would be cut at.
TEST(Tokenizer, UnclaimedCharacterGivesTwoCharacterError) {
    lex_check::expect_runs({
        {"$x", {{err, "$x", 0}}, false},
        {"a$", {{sym, "a", 0}, {err, "$\0"s, 1}}, false},
        {"_const+_const,_eval:no_diff_Var", {{err, "_c", 0}}, false},
        {"_", {{err, "_\0"s, 0}}, false},
        {"#", {{err, "#\0"s, 0}}, false},
        {"a #", {{sym, "a", 0}, {err, "#\0"s, 2}}, false},
        {"\0"s, {{err, "\0\0"s, 0}}, false},
        {"a\0b"s, {{sym, "a", 0}, {err, "\0b"s, 1}}, false},
        {"x \x7f", {{sym, "x", 0}, {err, "\x7f\0"s, 2}}, false},
        {"\xc3\xa9t\xc3\xa9", {{err, "\xc3\xa9", 0}}, false},
        {"~a", {{err, "~a", 0}}, false},
        {"\"s\"", {{err, "\"s", 0}}, false},
        {"`", {{err, "`\0"s, 0}}, false},
        {"\\n", {{err, "\\n", 0}}, false},
        {"\x01", {{err, "\x01\0"s, 0}}, false},
        {"\x0e", {{err, "\x0e\0"s, 0}}, false},
        {" /* ok */ @ b", {{err, "@ ", 10}}, false},
    });
}

// Every byte that no scanner claims, alone and after a valid token.
TEST(Tokenizer, EveryUnclaimedByteEndsTheRun) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        // The quote and '#' are left out because they fail differently or not at all: in "1+#2"
        // the '#' opens a comment and the run succeeds, and a quote gives string_error. '_' stays
        // in, since it cannot start a symbol.
        const bool claimed = exprlex::chars::is_blank(c) || exprlex::chars::is_operator_start(c) ||
                             exprlex::chars::is_alpha(c) || exprlex::chars::is_decimal(c) ||
                             c == '.' || c == '\'' || c == '#';
        if (claimed) {
            continue;
        }
        SCOPED_TRACE(code);
        // For '$' the second text is "1+$2": the error at 2 holds "$2", so the digit goes into the
        // error and makes no number token.
        lex_check::expect_runs({
            {std::string(1, c), {{err, std::string(1, c) + '\0', 0}}, false},
            {"1+" + std::string(1, c) + "2",
             {{token_kind::number, "1", 0},
              {operator_kind('+'), "+", 1},
              {err, std::string(1, c) + "2", 2}},
             false},
        });
    }
}

TEST(Tokenizer, ErrorStopsTheRunAndKeepsEarlierTokens) {
    lex_check::expect_runs({
        {"a + b $ c + d",
         {{sym, "a", 0}, {operator_kind('+'), "+", 2}, {sym, "b", 4}, {err, "$ ", 6}},
         false},
    });
}

// One tokenizer goes through a failed run, a good one and an empty one, so a token left over from
// any of them would show in the next.
TEST(Tokenizer, ReuseStartsOver) {
    exprlex::tokenizer lexer;
    lex_check::expect_run(lexer, {"alpha + $beta",
                                  {{sym, "alpha", 0}, {operator_kind('+'), "+", 6}, {err, "$b", 8}},
                                  false});
    lex_check::expect_run(lexer, {"x", {{sym, "x", 0}}, true});
    // Two blanks give no tokens but still move the end token to offset 2, which the check after
    // reset relies on.
    lex_check::expect_run(lexer, {"  ", {}, true});
    lexer.reset();
    EXPECT_TRUE(lexer.tokens().empty());
    // reset leaves the end token of the last run alone.
    EXPECT_EQ(lexer.end_token().offset, 2u);
    lex_check::expect_run(
        lexer,
        {"(y)", {{operator_kind('('), "(", 0}, {sym, "y", 1}, {operator_kind(')'), ")", 2}}, true});
}

// A reused tokenizer writes each token over the one at its place in the last
// run, whatever their two lengths: a symbol, a string body and a number of
// each length, after the same of every length, give the tokens a fresh
// tokenizer gives, and a string that once held a long token is let go.
TEST(Tokenizer, EveryLengthOverEveryLength) {
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 65, 300};
    const auto text_of = [](std::size_t n) {
        const std::string body(n, 'b');
        return (n == 0 ? "" : "a" + std::string(n - 1, 'x') + " ") + "'" + body + "' " +
               std::string(n + 1, '7') + (n % 2 == 0 ? "" : " $");
    };
    exprlex::tokenizer reused;
    for (std::size_t before : lengths) {
        for (std::size_t after : lengths) {
            SCOPED_TRACE(std::to_string(after) + " after " + std::to_string(before));
            const std::string first = text_of(before);
            const std::string second = text_of(after);
            reused.tokenize(first);
            const bool ok = reused.tokenize(second);
            exprlex::tokenizer fresh;
            EXPECT_EQ(ok, fresh.tokenize(second));
            ASSERT_EQ(reused.tokens().size(), fresh.tokens().size());
            for (std::size_t k = 0; k < fresh.tokens().size(); ++k) {
                const exprlex::token& got = reused.tokens()[k];
                const exprlex::token& want = fresh.tokens()[k];
                EXPECT_EQ(got.kind, want.kind) << "token " << k;
                EXPECT_EQ(got.text, want.text) << "token " << k;
                EXPECT_EQ(got.offset, want.offset) << "token " << k;
                EXPECT_LE(got.text.capacity(), 4 * got.text.size() + 64) << "token " << k;
            }
        }
    }
}

// A token of up to 17 characters, a symbol, a string body or a number, at
// every distance from the text's end up to 17 bytes, after blanks or
// another token, over tokens of every length from the run before: its
// characters are read from the text or from a copy of the text's last
// bytes, and either way it has its own.
TEST(Tokenizer, ShortTokensAtEveryDistanceFromTheEnd) {
    exprlex::tokenizer reused;
    for (std::size_t n = 0; n <= 17; ++n) {
        const std::string word = n == 0 ? "" : "w" + std::string(n - 1, 'z');
        const std::string body(n, 'b');
        const std::string number(n + 1, '7');
        for (const std::string lead : {"", " ", "+", "abcdefghijklmnopq "}) {
            for (std::size_t after = 0; after <= 17; ++after) {
                const std::string blanks(after, ' ');
                const std::size_t at = lead.size();
                const struct {
                    std::string text;
                    token_kind kind;
                    std::string chars;
                    std::size_t offset;
                } cases[] = {
                    {lead + word + blanks, sym, word, at},
                    {lead + "'" + body + "'" + blanks, token_kind::string, body, at + 1},
                    {lead + number + blanks, token_kind::number, number, at},
                };
                for (const auto& c : cases) {
                    if (c.chars.empty() && c.kind == sym) {
                        continue;
                    }
                    SCOPED_TRACE("text \"" + c.text + "\"");
                    ASSERT_TRUE(reused.tokenize(c.text));
                    const auto& got = reused.tokens();
                    const std::size_t first = lead.size() > 1 || lead == "+" ? 1 : 0;
                    ASSERT_EQ(got.size(), first + 1);
                    if (first == 1) {
                        EXPECT_EQ(got[0].text, lead == "+" ? "+" : "abcdefghijklmnopq");
                        EXPECT_EQ(got[0].offset, 0u);
                    }
                    EXPECT_EQ(got[first].kind, c.kind);
                    EXPECT_EQ(got[first].text, c.chars);
                    EXPECT_EQ(got[first].offset, c.offset);
                }
            }
        }
    }
}

// A reused tokenizer writes each token over one of its last run in place; a
// text that is itself the text of one of those tokens is written over as it
// is read. The tokens that follow are then not the text's, but no byte is
// copied onto itself or read from freed storage (the sanitizer builds check).
TEST(Tokenizer, TextOfItsOwnToken) {
    const std::string first =
        "alpha 'a b  c' beta_gamma_delta_epsilon x1 'longer than a small string'";
    exprlex::tokenizer lexer;
    lexer.tokenize(first);
    const std::size_t count = lexer.tokens().size();
    for (std::size_t k = 0; k < count; ++k) {
        SCOPED_TRACE("token " + std::to_string(k));
        lexer.tokenize(first);
        const std::string copy = lexer.tokens()[k].text;
        lexer.tokenize(lexer.tokens()[k].text);
        if (k == 0) {
            // The first token is written first, over its own characters.
            ASSERT_FALSE(lexer.tokens().empty());
            exprlex::tokenizer fresh;
            fresh.tokenize(copy);
            EXPECT_EQ(lexer.tokens()[0].text, fresh.tokens()[0].text);
        }
    }
}

}  // namespace
}  // namespace tokenizer_test
