#include <gtest/gtest.h>

#include <string>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"

using namespace std::string_literals;
using exprlex::operator_kind;
using exprlex::token_kind;

namespace strings_test {
namespace {

constexpr auto str = token_kind::string;
constexpr auto bad = token_kind::string_error;

// A string token's offset is that of the first character after the quote.
TEST(Strings, Terminated) {
    lex_check::expect_runs({
        {"'xyz'", {{str, "xyz", 1}}, true},
        {"''", {{str, "", 1}}, true},
        {"'it\\'s'", {{str, "it's", 1}}, true},
        {"'a\\\\b'", {{str, "a\\b", 1}}, true},
        {"'a\\nb'", {{str, "a\nb", 1}}, true},
        {"'tab\\t'", {{str, "tab\t", 1}}, true},
        {"'\\r\\n'", {{str, "\r\n", 1}}, true},
        {"'x\\q'", {{str, "xq", 1}}, true},
        {"'\\N\\T\\R'", {{str, "NTR", 1}}, true},
        {"'\\\\'", {{str, "\\", 1}}, true},
        {"'\\\\n'", {{str, "\\n", 1}}, true},
        {"'\\\\\\''", {{str, "\\'", 1}}, true},
        {"  'a\\tb'", {{str, "a\tb", 3}}, true},
        // The body is never trimmed: blanks, line feeds, comment openers and
        // double quotes are ordinary characters inside.
        {"' # /* \"q\" \n '", {{str, " # /* \"q\" \n ", 1}}, true},
        {"'\xe9\\\xe9\0'"s, {{str, "\xe9\xe9\0"s, 1}}, true},
        {"a='b'+'c\\'d'",
         {{token_kind::symbol, "a", 0},
          {token_kind::equal, "=", 1},
          {str, "b", 3},
          {operator_kind('+'), "+", 5},
          {str, "c'd", 7}},
         true},
        {"'x''y'", {{str, "x", 1}, {str, "y", 4}}, true},
    });
}

TEST(Strings, ShortOrUnterminated) {
    lex_check::expect_runs({
        {"'", {{bad, "'", 0}}, false},
        {"a '", {{token_kind::symbol, "a", 0}, {bad, "'", 2}}, false},
        {"'xyz", {{bad, "xyz", 1}}, false},
        {"'xyz\\", {{bad, "xyz\\", 1}}, false},
        // An escaped quote never closes the literal; the body stays raw.
        {"'a\\'", {{bad, "a\\'", 1}}, false},
        {"'\\n", {{bad, "\\n", 1}}, false},
        {"'\\", {{bad, "\\", 1}}, false},
        {"1 + 'open",
         {{token_kind::number, "1", 0}, {operator_kind('+'), "+", 2}, {bad, "open", 5}},
         false},
    });
}

}  // namespace
}  // namespace strings_test
