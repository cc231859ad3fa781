#include <gtest/gtest.h>

#include <string>

#include "exprlex/exprlex.hpp"

namespace {

TEST(Locate, LinesAndByteColumns) {
    const struct {
        std::string text;
        std::size_t offset;
        std::size_t line;
        std::size_t column;
    } rows[] = {
        {"", 0, 1, 1},     {"abc", 0, 1, 1},           {"abc", 2, 1, 3},
        {"abc", 3, 1, 4},  {"abc", 99, 1, 4},          {"a\nb", 1, 1, 2},
        {"a\nb", 2, 2, 1}, {"a\n\n\nb", 4, 4, 1},      {"a\r\nb", 3, 2, 1},
        {"\tx", 1, 1, 2},  {"caf\xc3\xa9 x", 6, 1, 7}, {"one\ntwo\nthree", 12, 3, 5},
        {"\n", 1, 2, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("offset " + std::to_string(r.offset) + " in \"" + r.text + "\"");
        const exprlex::position p = exprlex::locate(r.text, r.offset);
        EXPECT_EQ(p.line, r.line);
        EXPECT_EQ(p.column, r.column);
    }
}

// Positions of the tokens of a run, as a user would report them.
TEST(Locate, TokenOffsets) {
    const std::string text = "a +\n  b\n\n# c\n  'd'";
    exprlex::tokenizer lexer;
    ASSERT_TRUE(lexer.tokenize(text));
    const std::size_t want[][2] = {{1, 1}, {1, 3}, {2, 3}, {5, 4}};
    ASSERT_EQ(lexer.tokens().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const exprlex::position p = exprlex::locate(text, lexer.tokens()[i].offset);
        EXPECT_EQ(p.line, want[i][0]) << i;
        EXPECT_EQ(p.column, want[i][1]) << i;
    }
    const exprlex::position end = exprlex::locate(text, lexer.end_token().offset);
    EXPECT_EQ(end.line, 5u);
    EXPECT_EQ(end.column, 6u);
}

}  // namespace
