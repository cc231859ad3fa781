#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "invariants.hpp"
#include "lex_check.hpp"

namespace property_test {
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

// With comments and blanks as tokens, the tokens of a few thousand seeded
// random texts cover them, and less the new kinds are those without, on
// every path.
TEST(Properties, CommentsAndBlanksCoverRandomTexts) {
    std::mt19937 rng(20270101);
    int failures = 0;
    for (int i = 0; i < 5000 && failures < 5; ++i) {
        const std::string text = random_text(rng);
        const std::string problem =
            invariants::check_scan_options(lex_check::exact_copy(text).view());
        if (!problem.empty()) {
            ++failures;
            ADD_FAILURE() << problem << "\ntext: \"" << lex_check::show(text) << "\"";
        }
    }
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

// Comments that end in the next block, far past it, or not at all, from
// every start around a block's end, with the block before holding a string
// or not, and with more text after them or none: each path skips them as the
// plain path does.
TEST(Properties, CommentsFromEveryOffsetAgreeOnEveryPath) {
    struct form {
        const char* open;
        const char* close;
    };
    const form forms[] = {
        {"#", "\n"},   {"//", "\r\n"}, {"/*", "*/"}, {"/*", "**/"},
        {"/*/", "*/"}, {"/*", "*"},    {"#", ""},    {"/*", ""},
    };
    // No closer of either kind in a body.
    const std::string filler = "/ *x'#ab ";
    exprlex::tokenizer reused;
    int failures = 0;
    for (const form& f : forms) {
        for (const std::size_t body : {0, 1, 62, 63, 64, 65, 140}) {
            for (const bool quoted : {false, true}) {
                for (const bool tail : {true, false}) {
                    for (std::size_t lead = 0; lead < 132 && failures < 5; ++lead) {
                        std::string text = quoted ? "'q'" : "";
                        while (text.size() < lead) {
                            text += "ab+1 "[text.size() % 5];
                        }
                        text += f.open;
                        for (std::size_t i = 0; i < body; ++i) {
                            text += filler[i % filler.size()];
                        }
                        text += f.close;
                        // Enough after it for the bulk path to go on in blocks, and
                        // closers of both kinds that a missed one would end on;
                        // or none, so that the comment runs into the text's last
                        // bytes, which the plain scanner takes.
                        if (tail) {
                            text += " z/2 'w' # end\n k";
                            while (text.size() < lead + body + 300) {
                                text += " c+d /*e*/\n";
                            }
                        }
                        const std::string problem =
                            invariants::check_scan(lex_check::exact_copy(text).view(), reused);
                        if (!problem.empty()) {
                            ++failures;
                            ADD_FAILURE() << problem << "\ntext: " << lex_check::show(text);
                        }
                    }
                }
            }
        }
    }
}

// Strings, names and numbers that begin in one block and run on into the
// text's last bytes, which the plain scanners take from where the bulk path
// stopped: each path gives the plain path's tokens.
TEST(Properties, TokensIntoTheLastBytesAgreeOnEveryPath) {
    struct form {
        const char* open;
        // Repeated for the body; none of it ends the token.
        const char* filler;
        const char* close;
    };
    const form forms[] = {
        {"'", "a\\'\\\\ ", "'"},  {"'", "a\\'\\\\ ", ""},
        {"'", "a\\'\\\\ ", "\\"}, {"'", "\\\\\\", "'"},
        {"x", "a_9Z", ""},        {"x", "a_9Z", ".b"},
        {"1", "0123456789", ""},  {"1", "0123456789", ".5e+3"},
        {"1", "0123456789", "e"},
    };
    exprlex::tokenizer reused;
    int failures = 0;
    for (const form& f : forms) {
        const std::string filler = f.filler;
        for (const std::size_t body : {0, 1, 62, 63, 64, 65, 140}) {
            for (const char* tail : {"", " k", "+1 2"}) {
                for (std::size_t lead = 0; lead < 132 && failures < 5; ++lead) {
                    std::string text;
                    while (text.size() < lead) {
                        text += "ab+1 "[text.size() % 5];
                    }
                    text += ' ';
                    text += f.open;
                    for (std::size_t i = 0; i < body; ++i) {
                        text += filler[i % filler.size()];
                    }
                    text += f.close;
                    text += tail;
                    const std::string problem =
                        invariants::check_scan(lex_check::exact_copy(text).view(), reused);
                    if (!problem.empty()) {
                        ++failures;
                        ADD_FAILURE() << problem << "\ntext: " << lex_check::show(text);
                    }
                }
            }
        }
    }
}

// Strings whose bodies cover one or several whole blocks, with a backslash
// before, inside or after those blocks or none, from every offset of a
// block: every path gives the plain path's views, and a string is escaped
// exactly when its body holds a backslash.
TEST(Properties, StringsOverWholeBlocksAreEscapedOnlyWithABackslash) {
    exprlex::tokenizer reused;
    int failures = 0;
    for (const std::size_t body : {130, 200, 300}) {
        for (const int backslash : {-1, 2, 100, static_cast<int>(body) - 3}) {
            for (std::size_t lead = 0; lead < 64 && failures < 5; ++lead) {
                std::string inner(body, 's');
                if (backslash >= 0) {
                    inner[static_cast<std::size_t>(backslash)] = '\\';
                }
                const std::string text = std::string(lead, ' ') + "x + '" + inner + "' + y";
                std::string problem =
                    invariants::check_scan(lex_check::exact_copy(text).view(), reused);
                if (problem.empty()) {
                    exprlex::scanner scanner(text);
                    exprlex::token_view v;
                    while (scanner.next(v) && v.kind != exprlex::token_kind::string) {
                    }
                    if (v.kind != exprlex::token_kind::string || v.escaped != (backslash >= 0)) {
                        problem = "the string's escaped flag is wrong";
                    }
                }
                if (!problem.empty()) {
                    ++failures;
                    ADD_FAILURE() << problem << "\ntext: " << lex_check::show(text);
                }
            }
        }
    }
}

// Random texts of every length from 0 to 130, at every offset of a block in
// memory, each ending where its heap block ends: every path gives the plain
// path's views, and every property holds.
TEST(Properties, RandomTextsOfEveryLengthAgreeOnEveryPath) {
    std::mt19937 rng(20270101);
    exprlex::tokenizer reused;
    int failures = 0;
    for (std::size_t length = 0; length <= 130; ++length) {
        for (std::size_t offset = 0; offset < 64 && failures < 5; ++offset) {
            std::string text;
            while (text.size() < length) {
                text += random_text(rng);
            }
            text.resize(length);
            std::unique_ptr<char[]> block(new char[offset + length + 1]);
            char* const first = block.get() + offset;
            std::memcpy(first, text.data(), length);
            // A byte after the text that would change its last token, were it read.
            first[length] = '=';
            std::string problem = invariants::check_scan(std::string_view(first, length), reused);
            if (problem.empty()) {
                problem = invariants::check_scan(lex_check::exact_copy(text).view(), reused);
            }
            if (!problem.empty()) {
                ++failures;
                ADD_FAILURE() << problem << "\ntext: " << lex_check::show(text);
            }
        }
    }
}

}  // namespace
}  // namespace property_test
