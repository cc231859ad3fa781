#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "exprlex/chars.hpp"
#include "exprlex/scan/runs.hpp"

namespace chars = exprlex::chars;
namespace detail = exprlex::detail;

namespace words_test {
namespace {

bool name_char(char c) {
    return chars::is_alnum(c) || c == '_';
}

// Every byte value in every lane, after runs of every length of a class member:
// the word-at-a-time counts agree with the per-character classes.
TEST(Words, RunsAgreeWithCharacterClassesForEveryByteInEveryLane) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        for (std::size_t lane = 0; lane < 8; ++lane) {
            SCOPED_TRACE("byte " + std::to_string(code) + " in lane " + std::to_string(lane));
            std::string name(8, 'a');
            name[lane] = c;
            EXPECT_EQ(detail::name_run8(name.data()), name_char(c) ? 8 : lane);

            std::string digits(8, '7');
            digits[lane] = c;
            EXPECT_EQ(detail::digit_run8(digits.data()), chars::is_decimal(c) ? 8 : lane);

            std::string plain(8, 'q');
            plain[lane] = c;
            EXPECT_EQ(detail::plain_run8(plain.data()), c == '\'' || c == '\\' ? lane : 8);

            std::string blanks(8, ' ');
            blanks[lane] = c;
            EXPECT_EQ(detail::blank_run8(blanks.data()), chars::is_blank(c) ? 8 : lane);
        }
    }
}

// Bytes after the first non-member never change the count.
TEST(Words, RunStopsAtTheFirstNonMember) {
    EXPECT_EQ(detail::name_run8("ab_9+cde"), 4u);
    EXPECT_EQ(detail::name_run8("Zz09__aA"), 8u);
    EXPECT_EQ(detail::name_run8("\xff"
                                "abcdefg"),
              0u);
    EXPECT_EQ(detail::digit_run8("12345e67"), 5u);
    EXPECT_EQ(detail::digit_run8("0123456789"), 8u);
    EXPECT_EQ(detail::digit_run8("/:09\xb0\xb9xy"), 0u);
}

}  // namespace
}  // namespace words_test
