// Table-driven checks of whole runs: every token, the result and the end token.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"

namespace exprlex {

// Test failures show kinds by name and code.
inline void PrintTo(token_kind kind, std::ostream* os) {
    *os << kind_name(kind) << " (" << static_cast<int>(kind) << ")";
}

}  // namespace exprlex

namespace lex_check {

using exprlex::token_kind;

// The kind of a lone operator character: its own character code.
inline token_kind op(char c) {
    return static_cast<token_kind>(static_cast<unsigned char>(c));
}

struct tok {
    token_kind kind;
    std::string text;
    std::size_t offset;
};

struct row {
    std::string text;
    std::vector<tok> tokens;
    bool ok;
};

inline std::string show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Tokenizes r.text with lexer and checks the whole outcome: the result, each
// token (kind, text, offset), that only the last token may be a failure and
// that it is one exactly when the run failed, and the end token.
inline void expect_run(exprlex::tokenizer& lexer, const row& r) {
    SCOPED_TRACE("text \"" + show(r.text) + "\"");
    const bool ok = lexer.tokenize(r.text);
    EXPECT_EQ(ok, r.ok);
    const auto& got = lexer.tokens();
    EXPECT_EQ(got.size(), r.tokens.size());
    for (std::size_t i = 0; i < got.size() && i < r.tokens.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i));
        EXPECT_EQ(got[i].kind, r.tokens[i].kind);
        EXPECT_EQ(show(got[i].text), show(r.tokens[i].text));
        EXPECT_EQ(got[i].offset, r.tokens[i].offset);
    }
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
        EXPECT_FALSE(got[i].is_failure()) << "failure before the last token, at " << i;
    }
    if (!got.empty()) {
        EXPECT_EQ(got.back().is_failure(), !ok);
    }
    const auto& end = lexer.end_token();
    EXPECT_EQ(end.kind, token_kind::end_of_input);
    EXPECT_EQ(end.text, "");
    EXPECT_EQ(end.offset, r.text.size());
}

inline void expect_runs(const std::vector<row>& rows) {
    exprlex::tokenizer lexer;
    for (const auto& r : rows) {
        expect_run(lexer, r);
    }
}

}  // namespace lex_check
