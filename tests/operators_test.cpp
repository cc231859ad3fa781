#include <gtest/gtest.h>

#include <string>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"

using exprlex::operator_kind;
using exprlex::token_kind;

namespace operators_test {
namespace {

constexpr auto sym = token_kind::symbol;

TEST(Operators, TwoCharacterForms) {
    // Kinds can be shared where spellings differ: "<>" and "!=" are both not_equal, and "==" has
    // the kind of a single "=". Only the token's text tells them apart. The right-hand symbol at
    // offset 3 shows that both characters of the pair were consumed.
    lex_check::expect_runs({
        {"a<=b", {{sym, "a", 0}, {token_kind::less_equal, "<=", 1}, {sym, "b", 3}}, true},
        {"a>=b", {{sym, "a", 0}, {token_kind::greater_equal, ">=", 1}, {sym, "b", 3}}, true},
        {"x<>y", {{sym, "x", 0}, {token_kind::not_equal, "<>", 1}, {sym, "y", 3}}, true},
        {"x!=y", {{sym, "x", 0}, {token_kind::not_equal, "!=", 1}, {sym, "y", 3}}, true},
        {"x==y", {{sym, "x", 0}, {token_kind::equal, "==", 1}, {sym, "y", 3}}, true},
        {"x:=y", {{sym, "x", 0}, {token_kind::assign, ":=", 1}, {sym, "y", 3}}, true},
        {"a<<b", {{sym, "a", 0}, {token_kind::shift_left, "<<", 1}, {sym, "b", 3}}, true},
        {"a>>b", {{sym, "a", 0}, {token_kind::shift_right, ">>", 1}, {sym, "b", 3}}, true},
    });
}

// Pairs are formed greedily from the left, one pair at a time.
TEST(Operators, GreedyPairing) {
    lex_check::expect_runs({
        {"<<=", {{token_kind::shift_left, "<<", 0}, {token_kind::equal, "=", 2}}, true},
        {"<>=", {{token_kind::not_equal, "<>", 0}, {token_kind::equal, "=", 2}}, true},
        {"===", {{token_kind::equal, "==", 0}, {token_kind::equal, "=", 2}}, true},
        {"=<", {{token_kind::equal, "=", 0}, {token_kind::less, "<", 1}}, true},
        {">>>", {{token_kind::shift_right, ">>", 0}, {token_kind::greater, ">", 2}}, true},
        {"=>", {{token_kind::equal, "=", 0}, {token_kind::greater, ">", 1}}, true},
        {"!==", {{token_kind::not_equal, "!=", 0}, {token_kind::equal, "=", 2}}, true},
        {"::=", {{operator_kind(':'), ":", 0}, {token_kind::assign, ":=", 1}}, true},
        {"! =", {{operator_kind('!'), "!", 0}, {token_kind::equal, "=", 2}}, true},
        {"< =", {{token_kind::less, "<", 0}, {token_kind::equal, "=", 2}}, true},
        {"<", {{token_kind::less, "<", 0}}, true},
        {"a>", {{sym, "a", 0}, {token_kind::greater, ">", 1}}, true},
        {"x:", {{sym, "x", 0}, {operator_kind(':'), ":", 1}}, true},
        {"</**/=", {{token_kind::less, "<", 0}, {token_kind::equal, "=", 5}}, true},
    });
}

TEST(Operators, SingleCharacters) {
    // The long row sets operators side by side without blanks, so "!" followed by "?" must stay
    // single. As ";" has the kind of the end token, a caller has to tell the two apart by text:
    // ";" here, empty for the end token.
    lex_check::expect_runs({
        {"(a+b)*d",
         {{operator_kind('('), "(", 0},
          {sym, "a", 1},
          {operator_kind('+'), "+", 2},
          {sym, "b", 3},
          {operator_kind(')'), ")", 4},
          {operator_kind('*'), "*", 5},
          {sym, "d", 6}},
         true},
        {"a/b", {{sym, "a", 0}, {operator_kind('/'), "/", 1}, {sym, "b", 2}}, true},
        {"-^,!?%[]{}",
         {{operator_kind('-'), "-", 0},
          {operator_kind('^'), "^", 1},
          {operator_kind(','), ",", 2},
          {operator_kind('!'), "!", 3},
          {operator_kind('?'), "?", 4},
          {operator_kind('%'), "%", 5},
          {operator_kind('['), "[", 6},
          {operator_kind(']'), "]", 7},
          {operator_kind('{'), "{", 8},
          {operator_kind('}'), "}", 9}},
         true},
        {"=", {{token_kind::equal, "=", 0}}, true},
        {">", {{token_kind::greater, ">", 0}}, true},
        // '&' and '|' are symbols and are never doubled into one token.
        {"a&&b", {{sym, "a", 0}, {sym, "&", 1}, {sym, "&", 2}, {sym, "b", 3}}, true},
        {"a||b", {{sym, "a", 0}, {sym, "|", 1}, {sym, "|", 2}, {sym, "b", 3}}, true},
        // ';' shares its kind with the end token, and scanning goes on after it.
        {"a;b", {{sym, "a", 0}, {token_kind::end_of_input, ";", 1}, {sym, "b", 2}}, true},
        {";;", {{token_kind::end_of_input, ";", 0}, {token_kind::end_of_input, ";", 1}}, true},
    });
}

TEST(Operators, KindCodesOfLoneCharacters) {
    // Codes are spelled as plain numbers, so a changed enum value fails here even where tables
    // using the names would still pass. All but the last three rows equal the character's ASCII
    // code; ";" has 6, and "&" and "|" share 8.
    const struct {
        char c;
        int code;
    } rows[] = {
        {'!', 33}, {'%', 37}, {'(', 40}, {')', 41}, {'*', 42}, {'+', 43}, {',', 44},  {'-', 45},
        {'/', 47}, {':', 58}, {'?', 63}, {'[', 91}, {']', 93}, {'^', 94}, {'{', 123}, {'}', 125},
        {'<', 60}, {'=', 61}, {'>', 62}, {';', 6},  {'&', 8},  {'|', 8},
    };
    exprlex::tokenizer lexer;
    // One lexer serves all rows, so a size of 1 on each pass also shows that tokenize drops the
    // tokens of the run before.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.c);
        ASSERT_TRUE(lexer.tokenize(std::string(1, r.c)));
        // Must stop the test on a mismatch, because the next line reads element 0.
        ASSERT_EQ(lexer.tokens().size(), 1u);
        EXPECT_EQ(static_cast<int>(lexer.tokens()[0].kind), r.code);
    }
}

TEST(Symbols, Scanning) {
    // The string in "if'a'" has offset 3, that of its content, not of the quote at 2. In "a_$" the
    // error text is two bytes, "$" and a NUL, though the input ends after "$"; the explicit length
    // 2 keeps that NUL, which a plain literal would lose.
    lex_check::expect_runs({
        {"Var", {{sym, "Var", 0}}, true},
        {"abc_1 Def", {{sym, "abc_1", 0}, {sym, "Def", 6}}, true},
        {"A1b2_", {{sym, "A1b2_", 0}}, true},
        {"a__b__", {{sym, "a__b__", 0}}, true},
        {"no_diff_Var", {{sym, "no_diff_Var", 0}}, true},
        {"x.y", {{sym, "x", 0}, {token_kind::number, ".", 1}, {sym, "y", 2}}, true},
        {"if'a'", {{sym, "if", 0}, {token_kind::string, "a", 3}}, true},
        {"x#c", {{sym, "x", 0}}, true},
        {"ab\xc3\xa9", {{sym, "ab", 0}, {token_kind::error, "\xc3\xa9", 2}}, false},
        {"a_$", {{sym, "a_", 0}, {token_kind::error, std::string("$\0", 2), 2}}, false},
        {"  longer_identifier_beyond_small_buffer42 ",
         {{sym, "longer_identifier_beyond_small_buffer42", 2}},
         true},
    });
}

}  // namespace
}  // namespace operators_test
