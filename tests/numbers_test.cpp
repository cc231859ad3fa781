#include <gtest/gtest.h>

#include <string>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"

using exprlex::operator_kind;
using exprlex::token_kind;

namespace numbers_test {
namespace {

constexpr auto num = token_kind::number;
constexpr auto bad = token_kind::number_error;
constexpr auto sym = token_kind::symbol;

TEST(Numbers, OrdinaryForms) {
    // The spelling is kept as written, so 007 keeps its zeros and the 29 digits come out whole.
    // ".e5" shows that an exponent needs no digit before it.
    lex_check::expect_runs({
        {"123", {{num, "123", 0}}, true},
        {"12.5", {{num, "12.5", 0}}, true},
        {".5", {{num, ".5", 0}}, true},
        {"5.", {{num, "5.", 0}}, true},
        {"007", {{num, "007", 0}}, true},
        {"1e5", {{num, "1e5", 0}}, true},
        {"1E5", {{num, "1E5", 0}}, true},
        {"1e+5", {{num, "1e+5", 0}}, true},
        {"2.5E-10", {{num, "2.5E-10", 0}}, true},
        {".e5", {{num, ".e5", 0}}, true},
        {" 42", {{num, "42", 1}}, true},
        {"98765432109876543210987654321", {{num, "98765432109876543210987654321", 0}}, true},
    });
}

// What ends a number without failing, and what the following scanners get.
TEST(Numbers, EndsWithoutFailing) {
    // A signed exponent may lack digits: "1e+ 2" gives "1e+" at 0 and "2" at 4. A sign after
    // exponent digits is an operator, so "1e5-2" is three tokens. "3_x" fails because an
    // underscore cannot start a symbol, not because of the number.
    lex_check::expect_runs({
        {".", {{num, ".", 0}}, true},
        {".x", {{num, ".", 0}, {sym, "x", 1}}, true},
        {"1+2", {{num, "1", 0}, {operator_kind('+'), "+", 1}, {num, "2", 2}}, true},
        {"1e-5+2", {{num, "1e-5", 0}, {operator_kind('+'), "+", 4}, {num, "2", 5}}, true},
        {"1e5-2", {{num, "1e5", 0}, {operator_kind('-'), "-", 3}, {num, "2", 4}}, true},
        {"12abc", {{num, "12", 0}, {sym, "abc", 2}}, true},
        {"1e+", {{num, "1e+", 0}}, true},
        {"1e+x", {{num, "1e+", 0}, {sym, "x", 3}}, true},
        {"1e+ 2", {{num, "1e+", 0}, {num, "2", 4}}, true},
        {"3_x", {{num, "3", 0}, {token_kind::error, "_x", 1}}, false},
        {"4'q'", {{num, "4", 0}, {token_kind::string, "q", 2}}, true},
        {"5#c", {{num, "5", 0}}, true},
        {"6/2", {{num, "6", 0}, {operator_kind('/'), "/", 1}, {num, "2", 2}}, true},
    });
}

// The flags are never cleared within one number.
TEST(Numbers, RepeatedExponents) {
    // A point may follow an exponent if the number had none before: "1e5.2" passes, while
    // "1.5e5.2" fails below. A sign after a second e is never taken: after "1e5e" it becomes an
    // operator, after "1e+e" it is an error.
    lex_check::expect_runs({
        {"1e5e3", {{num, "1e5e3", 0}}, true},
        {"1E5e3", {{num, "1E5e3", 0}}, true},
        {"1e5.2", {{num, "1e5.2", 0}}, true},
        {"1e+e5", {{num, "1e+e5", 0}}, true},
        {"1e+.5", {{num, "1e+.5", 0}}, true},
        {"1e5e+3", {{num, "1e5e", 0}, {operator_kind('+'), "+", 4}, {num, "3", 5}}, true},
        {"1e+e+5", {{bad, "1e+e", 0}}, false},
    });
}

// The error text is what was taken; the offending character is never in it.
TEST(Numbers, Malformed) {
    // In "12else" the e is read as an exponent mark, so the run fails, whereas "12abc" splits into
    // a number and a symbol. Tokens before the failure are kept, as the "3.1.4" row shows.
    lex_check::expect_runs({
        {"1.2.3", {{bad, "1.2", 0}}, false},
        {"1..2", {{bad, "1.", 0}}, false},
        {"..", {{bad, ".", 0}}, false},
        {"1e", {{bad, "1", 0}}, false},
        {"1E", {{bad, "1", 0}}, false},
        {"1e x", {{bad, "1", 0}}, false},
        {"12ebc", {{bad, "12", 0}}, false},
        {"12else", {{bad, "12", 0}}, false},
        {".e", {{bad, ".", 0}}, false},
        {"1e+-5", {{bad, "1e+", 0}}, false},
        {"1e--5", {{bad, "1e-", 0}}, false},
        {"1.5e5.2", {{bad, "1.5e5", 0}}, false},
        {"x = 2 * 3.1.4",
         {{sym, "x", 0},
          {token_kind::equal, "=", 2},
          {num, "2", 4},
          {operator_kind('*'), "*", 6},
          {bad, "3.1", 8}},
         false},
        {"1e\xe9", {{bad, "1", 0}}, false},
    });
}

}  // namespace
}  // namespace numbers_test
