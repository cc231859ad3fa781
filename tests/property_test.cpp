#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "invariants.hpp"
#include "lex_check.hpp"

namespace {

// Texts built from the pieces the lexer cares about, with stray bytes mixed in.
std::string random_text(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "a",  "Zq",  "x_1",  "_",   "0",  "42", "3.5",  ".", "e",  "E",  "+",  "-",
        "1e", "1e+", "e5",   "<",   ">",  "=",  "!",    ":", "<=", "<>", ":=", "==",
        "(",  ")",   "[",    "]",   "{",  "}",  ",",    "%", "?",  "^",  "*",  "/",
        "&",  "|",   ";",    " ",   "\t", "\n", "\r\n", "#", "//", "/*", "*/", "'",
        "\\", "\\'", "\\\\", "\\n", "\"", "$",  "~",    "`", "@",
    };
    // Most texts are short; some span several blocks of the bulk path.
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> long_length(0, 400);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> coin(0, 9);
    std::string text;
    for (int n = coin(rng) == 0 ? long_length(rng) : length(rng); n > 0; --n) {
        if (coin(rng) == 0) {
            text += static_cast<char>(byte(rng));
        } else {
            text += pieces[pick(rng)];
        }
    }
    return text;
}

// Every property of the tokenizer and the scanner holds for a few thousand
// seeded random texts.
TEST(Properties, HoldForRandomTexts) {
    std::mt19937 rng(20261222);
    exprlex::tokenizer reused;
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 5; ++i) {
        const std::string text = random_text(rng);
        std::string problem = invariants::check_text(text, reused);
        if (problem.empty()) {
            problem = invariants::check_scan(lex_check::exact_copy(text).view(), reused);
        }
        if (!problem.empty()) {
            ++failures;
            std::string hex;
            for (unsigned char c : text) {
                hex += "0123456789abcdef"[c >> 4];
                hex += "0123456789abcdef"[c & 15];
            }
            ADD_FAILURE() << problem << "\ntext (hex): " << hex;
        }
    }
}

}  // namespace
