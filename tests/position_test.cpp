/*
 * Checks the conversion of byte offsets into lines and columns, by exprlex::locate and by
 * line_index, which is built from a text and then queried. Fixed values pin down locate first, and
 * the index is then compared with it, so a failure in the Locate tests should be looked at before
 * one in the index. The last test covers the lines that the index hands out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"

using namespace std::string_literals;

namespace {

TEST(Locate, LinesAndByteColumns) {
    // Both count from 1, and columns count bytes: the two-byte letter in the "caf" row puts x, at
    // offset 6, in column 7. A line feed belongs to the line it ends, and offset 99 in "abc" is
    // held to the end, column 4.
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

// The index answers as locate does for every offset of texts with every kind
// of line break placement, and one past the end.
TEST(LineIndex, AgreesWithLocateEverywhere) {
    // The s suffix on the last text keeps its leading NUL, which would otherwise end the string at
    // once.
    for (const std::string& text :
         std::vector<std::string>{"", "\n", "\n\n", "abc", "a\nb", "a\n", "\nab\r\n\ncd\n\n",
                                  "one\ntwo\nthree", "\0\n\xff\n"s}) {
        SCOPED_TRACE(text);
        const exprlex::line_index index(text);
        // Goes two offsets beyond the end, where both must still agree.
        for (std::size_t offset = 0; offset <= text.size() + 2; ++offset) {
            const exprlex::position want = exprlex::locate(text, offset);
            const exprlex::position got = index.locate(offset);
            EXPECT_EQ(got.line, want.line) << offset;
            EXPECT_EQ(got.column, want.column) << offset;
        }
    }
}

TEST(LineIndex, LinesWithoutTheirLineFeeds) {
    // Line feeds plus one give the line count, so an empty text has one line and a final line feed
    // opens an empty one. A carriage return stays in its line.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {"a\nbc\n", {"a", "bc", ""}},
        {"\n\r\n x", {"", "\r", " x"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const exprlex::line_index index(r.text);
        ASSERT_EQ(index.line_count(), r.lines.size());
        for (std::size_t n = 1; n <= r.lines.size(); ++n) {
            EXPECT_EQ(index.line(n), r.lines[n - 1]) << n;
        }
        // Line numbers outside 1 to line_count give an empty text, which looks just like an empty
        // line; only the count tells them apart.
        EXPECT_EQ(index.line(0), "");
        EXPECT_EQ(index.line(r.lines.size() + 1), "");
    }
}

}  // namespace
