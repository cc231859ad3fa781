#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"

using exprlex::kind_name;
using exprlex::token_kind;

namespace kind_name_test {
namespace {

TEST(KindName, NamedKindsAndLoneCharacters) {
    const struct {
        token_kind kind;
        const char* name;
    } rows[] = {
        {token_kind::none, "none"},
        {token_kind::error, "error"},
        {token_kind::symbol_error, "symbol_error"},
        {token_kind::number_error, "number_error"},
        {token_kind::string_error, "string_error"},
        {token_kind::end_of_input, "end_of_input"},
        {token_kind::number, "number"},
        {token_kind::symbol, "symbol"},
        {token_kind::string, "string"},
        {token_kind::assign, "assign"},
        {token_kind::shift_right, "shift_right"},
        {token_kind::shift_left, "shift_left"},
        {token_kind::less_equal, "less_equal"},
        {token_kind::not_equal, "not_equal"},
        {token_kind::greater_equal, "greater_equal"},
        {token_kind::comment, "comment"},
        {token_kind::blank, "blank"},
        {token_kind::less, "less"},
        {token_kind::equal, "equal"},
        {token_kind::greater, "greater"},
        {exprlex::operator_kind('+'), "+"},
        {exprlex::operator_kind('('), "("},
        {exprlex::operator_kind('}'), "}"},
        {exprlex::operator_kind('?'), "?"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(kind_name(r.kind), r.name);
    }
}

// Every code in a wide range gets a name; only the codes the lexer can store
// get a real one, and the lone operator characters are named by themselves.
TEST(KindName, EveryCodeIsNamedAndUnknownCodesAreMarked) {
    const std::string lone = "!%()*+,-/:?[]^{}";
    for (int code = -300; code <= 300; ++code) {
        SCOPED_TRACE(code);
        const char* name = kind_name(static_cast<token_kind>(code));
        ASSERT_NE(name, nullptr);
        const bool named = (code >= 0 && code <= 17 && code != 5) || (code >= 60 && code <= 62);
        const bool single =
            code > 0 && code < 128 && lone.find(static_cast<char>(code)) != std::string::npos;
        if (single) {
            EXPECT_EQ(std::string(name), std::string(1, static_cast<char>(code)));
        } else if (!named) {
            EXPECT_STREQ(name, "<unknown>");
        } else {
            EXPECT_STRNE(name, "<unknown>");
        }
    }
}

// The table gives every kind once, each code below the limit; is_kind holds
// for its codes alone, which are the ones with a name, and find_kind gives
// each its own row, whose words kind_name, kind_family and error_message give.
TEST(KindTable, IsKindAndTheLimitFollowTheTable) {
    std::set<int> codes;
    std::set<std::string> names;
    for (const exprlex::kind_info& k : exprlex::kind_table) {
        const int code = static_cast<int>(k.kind);
        SCOPED_TRACE(code);
        EXPECT_TRUE(codes.insert(code).second);
        EXPECT_TRUE(names.insert(k.name).second);
        EXPECT_GE(code, 0);
        EXPECT_LT(code, exprlex::kind_code_limit);
        EXPECT_EQ(exprlex::find_kind(k.kind), &k);
        EXPECT_STREQ(kind_name(k.kind), k.name);
        EXPECT_STREQ(exprlex::kind_family(k.kind), k.family);
        EXPECT_STREQ(exprlex::error_message(k.kind), k.message);
    }
    EXPECT_EQ(codes.size(), 36u);
    EXPECT_EQ(*codes.rbegin() + 1, exprlex::kind_code_limit);
    for (int code = -300; code <= 300; ++code) {
        const auto kind = static_cast<token_kind>(code);
        EXPECT_EQ(exprlex::is_kind(kind), codes.count(code) == 1) << code;
        EXPECT_EQ(exprlex::is_kind(kind), std::string(kind_name(kind)) != "<unknown>") << code;
    }
    static_assert(exprlex::is_kind(token_kind::greater) && !exprlex::is_kind(token_kind{5}),
                  "is_kind is a constant expression");
    static_assert(exprlex::kind_code_limit == '}' + 1, "'}' has the largest code");
}

// Every kind the lexer produces for real text has a name of its own.
TEST(KindName, EveryProducedKindHasAName) {
    exprlex::tokenizer lexer;
    lexer.tokenize(
        "a := (b[1] + 2.5e3) * c / d - e % f ^ g, h ? i : j ! k {l} <= >= <> != == << >> < = > ; & "
        "| 'q'");
    for (const auto& t : lexer.tokens()) {
        SCOPED_TRACE(t.text);
        EXPECT_STRNE(kind_name(t.kind), "<unknown>");
    }
    exprlex::tokenizer trivia(exprlex::scan_options::comments_and_blanks);
    trivia.tokenize("a # b");
    for (const auto& t : trivia.tokens()) {
        SCOPED_TRACE(t.text);
        EXPECT_STRNE(kind_name(t.kind), "<unknown>");
    }
}

// Each kind's family, over every code a token can have and around them.
TEST(KindFamily, EachKindBelongsToOneFamily) {
    const std::string operators = "!%()*+,-/:?[]^{}";
    for (int code = -300; code <= 300; ++code) {
        SCOPED_TRACE(code);
        const auto kind = static_cast<token_kind>(code);
        const char* want = "";
        if (code >= 1 && code <= 4) {
            want = "error";
        } else if (kind == token_kind::number) {
            want = "number";
        } else if (kind == token_kind::symbol) {
            want = "symbol";
        } else if (kind == token_kind::string) {
            want = "string";
        } else if (code == 16) {
            want = "comment";
        } else if (code == 17) {
            want = "blank";
        } else if ((code >= 10 && code <= 15) || (code >= 60 && code <= 62) || code == 6 ||
                   (code > 0 && code < 128 &&
                    operators.find(static_cast<char>(code)) != std::string::npos)) {
            want = "operator";
        }
        EXPECT_STREQ(exprlex::kind_family(kind), want);
    }
}

}  // namespace
}  // namespace kind_name_test
