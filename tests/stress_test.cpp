#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <string>

#include "exprlex/exprlex.hpp"
#include "invariants.hpp"
#include "lex_check.hpp"

using exprlex::operator_kind;
using exprlex::token_kind;

namespace stress_test {
namespace {

// Carries the job to the thread and the result back. Both pointers are borrowed, so the text and
// the tokenizer must outlive the thread; ok stays false if the thread never runs.
struct run_outcome {
    const std::string* text = nullptr;
    exprlex::tokenizer* lexer = nullptr;
    bool ok = false;
};

// Has the signature pthread_create wants. The result goes back through the struct that arg points
// to, so the thread's own return value is unused.
void* tokenize_on_thread(void* arg) {
    auto* run = static_cast<run_outcome*>(arg);
    run->ok = run->lexer->tokenize(*run->text);
    return nullptr;
}

// Runs the tokenizer on a thread whose stack is only 64 KiB.
bool tokenize_on_small_stack(exprlex::tokenizer& lexer, const std::string& text) {
    run_outcome run{&text, &lexer, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, tokenize_on_thread, &run);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(rc, 0);
    // The thread writes to run, which lives in this function's frame, so the join must come before
    // the return; it also makes the write to ok visible here. If no thread was created there is
    // nothing to join.
    if (rc == 0) {
        pthread_join(thread, nullptr);
    }
    return run.ok;
}

// Comment skipping loops rather than recursing, so a million comments fit in a small stack.
TEST(Stress, MillionCommentsOnSmallStack) {
    // One comment of each form in 28 bytes; 333334 copies give 1000002 comments.
    const std::string three = "# hash\n// slash\n/* block */ ";
    std::string text;
    text.reserve(three.size() * 333334 + 16);
    for (int i = 0; i < 333334; ++i) {
        text += three;
    }
    // Taken before x is appended, so it is the offset of x: 28 * 333334 = 9333352.
    const std::size_t x_at = text.size();
    text += "x /* and an unclosed one";
    exprlex::tokenizer lexer;
    ASSERT_TRUE(tokenize_on_small_stack(lexer, text));
    ASSERT_EQ(lexer.tokens().size(), 1u);
    EXPECT_EQ(lexer.tokens()[0].kind, token_kind::symbol);
    EXPECT_EQ(lexer.tokens()[0].text, "x");
    EXPECT_EQ(lexer.tokens()[0].offset, x_at);

    // The same text cut just before x. The tokenizer is reused, so an empty list also shows that
    // the x of the last run is gone.
    const std::string only_comments(text.begin(), text.begin() + static_cast<long>(x_at));
    ASSERT_TRUE(tokenize_on_small_stack(lexer, only_comments));
    EXPECT_TRUE(lexer.tokens().empty());
}

// 64 MiB of ordinary expressions: every token in place, in order.
TEST(Stress, SixtyFourMiBOfExpressions) {
    const std::string line = "alpha + 12.5e3 * (beta_2 - 'it\\'s') / gamma <= 7; # note\n";
    // Offsets within the 57-byte line. The string's is 28, one past its quote at 27, and its text
    // is the four characters left after unescaping. The ';' gives an end_of_input token but does
    // not stop the run, which goes on to the next line.
    const lex_check::tok pattern[] = {
        {token_kind::symbol, "alpha", 0},  {operator_kind('+'), "+", 6},
        {token_kind::number, "12.5e3", 8}, {operator_kind('*'), "*", 15},
        {operator_kind('('), "(", 17},     {token_kind::symbol, "beta_2", 18},
        {operator_kind('-'), "-", 25},     {token_kind::string, "it's", 28},
        {operator_kind(')'), ")", 34},     {operator_kind('/'), "/", 36},
        {token_kind::symbol, "gamma", 38}, {token_kind::less_equal, "<=", 44},
        {token_kind::number, "7", 47},     {token_kind::end_of_input, ";", 48},
    };
    const std::size_t per_line = sizeof pattern / sizeof pattern[0];
    // Rounds down to whole lines: 67108864 / 57 gives 1177348, so the text ends 28 bytes short of
    // 64 MiB.
    const std::size_t lines = (64u << 20) / line.size();
    std::string text;
    text.reserve(lines * line.size());
    for (std::size_t i = 0; i < lines; ++i) {
        text += line;
    }
    exprlex::tokenizer lexer;
    ASSERT_TRUE(lexer.tokenize(text));
    const auto& tokens = lexer.tokens();
    ASSERT_EQ(tokens.size(), lines * per_line);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& want = pattern[i % per_line];
        const std::size_t offset = (i / per_line) * line.size() + want.offset;
        if (tokens[i].kind != want.kind || tokens[i].offset != offset ||
            tokens[i].text != want.text) {
            // Every mismatch is counted but only five are printed, since one early slip could
            // shift millions of tokens.
            if (++mismatches <= 5) {
                ADD_FAILURE() << "token " << i << " is '" << tokens[i].text << "' at "
                              << tokens[i].offset;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(lexer.end_token().offset, text.size());
}

// A literal of several MiB full of escapes, closed and unclosed.
TEST(Stress, HugeStringLiteral) {
    // Eleven raw characters become seven, as each of the four escapes shrinks to one; 500000
    // copies make 5.5 million raw and 3.5 million unescaped.
    const std::string raw_piece = "ab\\n\\'\\\\c\\t";
    const std::string clean_piece = "ab\n'\\c\t";
    std::string body, clean;
    for (int i = 0; i < 500000; ++i) {
        body += raw_piece;
        clean += clean_piece;
    }
    exprlex::tokenizer lexer;

    ASSERT_TRUE(lexer.tokenize("'" + body + "'"));
    ASSERT_EQ(lexer.tokens().size(), 1u);
    EXPECT_EQ(lexer.tokens()[0].kind, token_kind::string);
    EXPECT_EQ(lexer.tokens()[0].offset, 1u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both huge strings, as EXPECT_EQ
    // would.
    EXPECT_TRUE(lexer.tokens()[0].text == clean);

    // Three ways to run out of text: right after the body, after an escaped quote that does not
    // close, and after a lone backslash. The failed token keeps the raw body, escapes untouched.
    for (const std::string& tail : {std::string(), std::string("\\'"), std::string("\\")}) {
        SCOPED_TRACE(tail);
        ASSERT_FALSE(lexer.tokenize("'" + body + tail));
        ASSERT_EQ(lexer.tokens().size(), 1u);
        EXPECT_EQ(lexer.tokens()[0].kind, token_kind::string_error);
        EXPECT_EQ(lexer.tokens()[0].offset, 1u);
        EXPECT_TRUE(lexer.tokens()[0].text == body + tail);
    }
}

// What each byte value does alone and between a symbol and a digit.
TEST(Stress, EveryByteAloneAndInAnExpression) {
    namespace chars = exprlex::chars;
    exprlex::tokenizer lexer;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char c = static_cast<char>(code);
        const std::string alone(1, c);
        const std::string inside = "a" + alone + "1";
        EXPECT_EQ(invariants::check_text(alone, lexer), "");
        EXPECT_EQ(invariants::check_text(inside, lexer), "");

        // check_text was handed this tokenizer too, so the text is run again before its tokens are
        // read.
        const bool ok_alone = lexer.tokenize(alone);
        const auto& tokens = lexer.tokens();
        if (chars::is_blank(c)) {
            EXPECT_TRUE(ok_alone);
            EXPECT_TRUE(tokens.empty());
        } else if (chars::is_operator_start(c) || chars::is_alpha(c) || chars::is_decimal(c) ||
                   c == '.') {
            EXPECT_TRUE(ok_alone);
            ASSERT_EQ(tokens.size(), 1u);
            EXPECT_EQ(tokens[0].text, alone);
        } else if (c == '\'') {
            EXPECT_FALSE(ok_alone);
            ASSERT_EQ(tokens.size(), 1u);
            EXPECT_EQ(tokens[0].kind, token_kind::string_error);
        } else {
            EXPECT_FALSE(ok_alone);
            ASSERT_EQ(tokens.size(), 1u);
            EXPECT_EQ(tokens[0].kind, token_kind::error);
            // The error text has two characters, and the place after the last byte counts as NUL.
            EXPECT_EQ(tokens[0].text, alone + '\0');
        }

        const bool ok_inside = lexer.tokenize(inside);
        const bool continues_symbol = chars::is_alnum(c) || c == '_';
        const bool separates = chars::is_blank(c) || chars::is_operator_start(c) || c == '.';
        // A byte follows the '#' here, so the run succeeds with just the symbol; a '#' that ends
        // the text is an error, as the checks on the lone byte show.
        const bool swallows = c == '#';  // comment to the end of the text
        // Any other byte fails the run, yet the symbol before it is kept: "a$1" gives a, then an
        // error.
        EXPECT_EQ(ok_inside, continues_symbol || separates || swallows);
        ASSERT_FALSE(lexer.tokens().empty());
        EXPECT_EQ(lexer.tokens()[0].kind, token_kind::symbol);
        if (continues_symbol) {
            EXPECT_EQ(lexer.tokens().size(), 1u);
            EXPECT_EQ(lexer.tokens()[0].text, inside);
        }
    }
}

}  // namespace
}  // namespace stress_test
