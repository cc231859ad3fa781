#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "invariants.hpp"

namespace chars = exprlex::chars;

namespace chars_test {
namespace {

// strchr also finds the terminating NUL, so without the first test code 0 would seem to be in
// every set.
bool in(const char* set, int code) {
    return code != 0 && std::strchr(set, code) != nullptr;
}

// Every byte value, judged against the class written out by hand.
TEST(Chars, ClassesOverAllBytes) {
    const char* operators = "+-*/^<>=,!()[]{}%:?&|;";
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char c = static_cast<char>(code);
        const bool lower = code >= 'a' && code <= 'z';
        const bool upper = code >= 'A' && code <= 'Z';
        const bool digit = code >= '0' && code <= '9';
        // The range 8 to 13 takes in backspace as well as tab, line feed, vertical tab, form feed
        // and carriage return.
        EXPECT_EQ(chars::is_blank(c), (code >= 8 && code <= 13) || code == 32);
        EXPECT_EQ(chars::is_operator_start(c), in(operators, code));
        EXPECT_EQ(chars::is_alpha(c), lower || upper);
        EXPECT_EQ(chars::is_decimal(c), digit);
        EXPECT_EQ(chars::is_alnum(c), lower || upper || digit);
        EXPECT_EQ(chars::is_sign_char(c), code == '+' || code == '-');
    }
}

TEST(Chars, OperatorStartExcludesLookalikes) {
    for (char c : std::string(".'\"#$~\\`_@ ")) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(chars::is_operator_start(c));
    }
}

// Only ASCII letters fold; every other byte, high bytes included, matches itself only.
TEST(Chars, SameLetterOverAllBytePairs) {
    // Folding adds 32 to capitals only. '@' (64) and '`' (96) are also 32 apart but must not
    // match, which a bare comparison without bit 5 would get wrong.
    auto fold = [](int code) { return code >= 'A' && code <= 'Z' ? code + 32 : code; };
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const bool want = fold(a) == fold(b);
            // The condition is tested first so that only a mismatch among the 65536 pairs reports
            // anything.
            if (chars::same_letter(static_cast<char>(a), static_cast<char>(b)) != want) {
                ADD_FAILURE() << "same_letter(" << a << ", " << b << ") should be " << want;
            }
        }
    }
}

// Backslashes are used up from left to right together with the character that follows. Only the
// lower-case r, n and t turn into control characters; before another character the backslash just
// disappears, as it does at the end of the text. So two backslashes and an n give one backslash
// and an n, not a line feed.
TEST(Chars, UnescapeInPlace) {
    const struct {
        std::string before;
        std::string after;
    } rows[] = {
        {"xyz", "xyz"},
        {"it\\'s", "it's"},
        {"a\\\\b", "a\\b"},
        {"\\\\n", "\\n"},
        {"\\r\\n", "\r\n"},
        {"\\t", "\t"},
        {"x\\q", "xq"},
        {"\\N", "N"},
        {"\\R\\T", "RT"},
        {"ab\\", "ab"},
        {"\\", ""},
        {"", ""},
        {"\\\\\\\\", "\\\\"},
        {"\\\\\\n", "\\\n"},
        {"\\\xe9x\\", "\xe9x"},
        {std::string("a\\\0b", 4), std::string("a\0b", 3)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("before \"" + r.before + "\"");
        std::string s = r.before;
        chars::unescape_in_place(s);
        EXPECT_EQ(s, r.after);
    }
}

// Texts long enough for the eight-at-a-time copy, with backslashes and their
// runs at every place and in every phase of it, resolved in place, into a
// token and by unescape.
TEST(Chars, UnescapeMatchesTheRuleAtEveryLengthAndPlace) {
    std::vector<std::string> texts;
    // Lengths up to 40 cover up to five whole steps of eight and every remainder after them.
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string plain(n, 'n');
        texts.push_back(plain);
        for (std::size_t at = 0; at < n; ++at) {
            for (std::size_t run = 1; run <= 3 && at + run <= n; ++run) {
                std::string s = plain;
                s.replace(at, run, std::string(run, '\\'));
                texts.push_back(s);
            }
        }
    }
    // The seed is fixed, so each run of the test sees the same texts. Three of the nine characters
    // to pick from are backslashes, which makes runs of them common.
    std::uint32_t state = 7;
    for (int k = 0; k < 3000; ++k) {
        std::string s;
        for (std::size_t n = k % 70; n > 0; --n) {
            state = state * 1664525u + 1013904223u;
            s += "\\\\\\ntr'x\xff"[(state >> 24) % 9];
        }
        texts.push_back(s);
    }
    for (const std::string& s : texts) {
        SCOPED_TRACE("text \"" + s + "\"");
        const std::string want = invariants::unescaped_by_hand(s);
        std::string in_place = s;
        chars::unescape_in_place(in_place);
        EXPECT_EQ(in_place, want);
        EXPECT_EQ(exprlex::unescape(s), want);
        exprlex::token t;
        // The token gets the raw text and has to hold the resolved one afterwards.
        t.assign_view({exprlex::token_kind::string, s, 2, true});
        EXPECT_EQ(t.text, want);
    }
}

}  // namespace
}  // namespace chars_test
