#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"
#include "scan_table.hpp"

using exprlex::operator_kind;
using exprlex::token;
using exprlex::token_kind;

namespace token_test {
namespace {

// The largest size_t marks a token that was given no offset; 0 could not, being the offset of a
// text's first character.
constexpr std::size_t unset = std::numeric_limits<std::size_t>::max();

TEST(Token, DefaultIsUnsetAndNoFailure) {
    const token t;
    EXPECT_EQ(t.kind, token_kind::none);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.offset, unset);
    // The value is 2^64 - 1, so this line holds only where size_t has 64 bits.
    EXPECT_EQ(t.offset, 18446744073709551615ull);
    EXPECT_FALSE(t.is_failure());
}

TEST(Token, RangeSetterStoresKindTextAndOffsetFromBase) {
    const std::string text = "1 + abc * 2";
    const char* base = text.data();
    token t;
    // The setter returns its own token, so calls can be chained. The end is exclusive: characters
    // 4 to 6 make abc.
    token& same = t.assign_symbol(base + 4, base + 7, base);
    EXPECT_EQ(&same, &t);
    EXPECT_EQ(t.kind, token_kind::symbol);
    EXPECT_EQ(t.text, "abc");
    EXPECT_EQ(t.offset, 4u);
}

// With no base there is nothing to measure from, so the setter changes kind and text only: a fresh
// token stays unset, and one placed at 7 keeps 7.
TEST(Token, NullBaseLeavesOffsetAsItWas) {
    const std::string text = "abc";
    token fresh;
    fresh.assign_number(text.data(), text.data() + 3, nullptr);
    EXPECT_EQ(fresh.kind, token_kind::number);
    EXPECT_EQ(fresh.text, "abc");
    EXPECT_EQ(fresh.offset, unset);

    token placed;
    placed.offset = 7;
    placed.assign_symbol(text.data(), text.data() + 3, nullptr);
    EXPECT_EQ(placed.offset, 7u);
}

// Here begin equals end at the end of the text, so the old text is cleared while the offset still
// becomes 3, the text's length.
TEST(Token, EmptyRangeGivesEmptyTextAndStillAnOffset) {
    const std::string text = "x+y";
    const char* end = text.data() + text.size();
    token t;
    t.text = "old";
    t.assign_operator(token_kind::end_of_input, end, end, text.data());
    EXPECT_EQ(t.kind, token_kind::end_of_input);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.offset, 3u);
}

TEST(Token, EachSetterStoresItsKind) {
    const std::string text = "ab";
    const char* b = text.data();
    token t;
    EXPECT_EQ(t.assign_operator(operator_kind('+'), b, b + 1, b).kind, operator_kind('+'));
    EXPECT_EQ(t.assign_symbol(b, b + 1, b).kind, token_kind::symbol);
    EXPECT_EQ(t.assign_number(b, b + 1, b).kind, token_kind::number);
    EXPECT_EQ(t.assign_string(b, b + 1, b).kind, token_kind::string);
}

// Whatever kind is passed, the token ends up a failure, even for codes -1 and 5 cast to the enum.
// The range from 1 to 3 of "12e" gives "2e" at offset 1.
TEST(Token, AssignErrorKeepsFailureKindsAndMapsOthersToError) {
    const struct {
        token_kind given;
        token_kind stored;
    } rows[] = {
        {token_kind::error, token_kind::error},
        {token_kind::symbol_error, token_kind::symbol_error},
        {token_kind::number_error, token_kind::number_error},
        {token_kind::string_error, token_kind::string_error},
        {token_kind::none, token_kind::error},
        {token_kind::number, token_kind::error},
        {token_kind::end_of_input, token_kind::error},
        {operator_kind('+'), token_kind::error},
        {static_cast<token_kind>(-1), token_kind::error},
        {static_cast<token_kind>(5), token_kind::error},
    };
    const std::string text = "12e";
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.given));
        token t;
        t.assign_error(r.given, text.data() + 1, text.data() + 3, text.data());
        EXPECT_EQ(t.kind, r.stored);
        EXPECT_EQ(t.text, "2e");
        EXPECT_EQ(t.offset, 1u);
        EXPECT_TRUE(t.is_failure());
    }
}

// Codes 0 and 5 are the nearest that must not count. The sweep to 300 on both sides would also
// catch a test of the low byte alone, since 257 has low byte 1.
TEST(Token, IsFailureExactlyForCodesOneToFour) {
    for (int code = -300; code <= 300; ++code) {
        SCOPED_TRACE(code);
        token t;
        t.kind = static_cast<token_kind>(code);
        EXPECT_EQ(t.is_failure(), code >= 1 && code <= 4);
    }
}

// This form takes finished text, here with a real line feed, and stores the offset as given; 0
// counts as a position, not as unset.
TEST(Token, StringFormStoresTheGivenOffset) {
    token t;
    t.assign_string(std::string("a\nb"), 0);
    EXPECT_EQ(t.kind, token_kind::string);
    EXPECT_EQ(t.text, "a\nb");
    EXPECT_EQ(t.offset, 0u);
    t.assign_string(std::string("q"), 42);
    EXPECT_EQ(t.text, "q");
    EXPECT_EQ(t.offset, 42u);
}

TEST(Token, CopyIsIndependent) {
    const std::string text = "name";
    token original;
    original.assign_symbol(text.data(), text.data() + 4, text.data());
    token copy = original;
    // One edit in place and one that grows the text to 33 characters: neither may reach the
    // original.
    copy.text[0] = 'g';
    copy.text += "_longer_than_any_small_buffer";
    EXPECT_EQ(original.text, "name");
    EXPECT_EQ(copy.kind, original.kind);
    EXPECT_EQ(copy.offset, original.offset);
}

// A view's text is copied whole whatever its length: within the string's own
// buffer, just past it, far past it, and again into a token that held any of them.
TEST(Token, AssignViewCopiesTextsOfEveryLength) {
    // Outlives the loop, so each size overwrites the last: 3 after 5000 must leave no old tail,
    // and 40 after 3 must grow again.
    token reused;
    for (const std::size_t size : {0, 1, 15, 16, 17, 100, 5000, 3, 40}) {
        SCOPED_TRACE(size);
        const std::string text(size, 'n');
        const exprlex::token_view v{token_kind::symbol, text, 7, false};
        token fresh;
        for (token* t : {&fresh, &reused}) {
            t->assign_view(v);
            EXPECT_EQ(t->kind, token_kind::symbol);
            EXPECT_EQ(t->text, text);
            EXPECT_EQ(t->offset, 7u);
        }
    }
}

// A view said to be owned as viewed gives a token of its very text, on every
// row of the shared table; the others among them include some that do not.
TEST(Token, OwnedAsViewedExactlyWhereAssignViewKeepsTheText) {
    std::size_t differing = 0;
    for (const scan_table::group& group : scan_table::load()) {
        for (const scan_table::row& row : group.rows) {
            SCOPED_TRACE(row.text);
            exprlex::scanner scanner(row.text);
            exprlex::token_view v;
            while (scanner.next(v)) {
                token t;
                t.assign_view(v);
                if (v.owned_as_viewed()) {
                    EXPECT_EQ(t.text, v.text);
                } else if (t.text != v.text) {
                    ++differing;
                }
            }
        }
    }
    EXPECT_GT(differing, 0u);
}

}  // namespace
}  // namespace token_test
