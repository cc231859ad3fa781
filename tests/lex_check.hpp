// Table-driven checks of whole runs: every token, the result and the end token.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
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

// A copy of a text at the very end of a heap block of its own size, so that
// AddressSanitizer reports any read past its last character.
class exact_copy {
  public:
    explicit exact_copy(std::string_view text) : size_(text.size()), data_(new char[text.size()]) {
        if (size_ != 0) {
            std::memcpy(data_.get(), text.data(), size_);
        }
    }
    std::string_view view() const { return std::string_view(data_.get(), size_); }

  private:
    std::size_t size_;
    std::unique_ptr<char[]> data_;
};

// The scanner's tokens up to and including the first failure, as the
// tokenizer owns them, scanned from an exact copy of the text.
inline std::vector<exprlex::token> scan_until_failure(std::string_view text) {
    const exact_copy copy(text);
    exprlex::scanner scanner(copy.view());
    std::vector<exprlex::token> out;
    exprlex::token_view v;
    while (scanner.next(v)) {
        out.emplace_back().assign_view(v);
        if (v.is_failure()) {
            break;
        }
    }
    return out;
}

// Tokenizes r.text with lexer and checks the whole outcome: the result, each
// token (kind, text, offset), that only the last token may be a failure and
// that it is one exactly when the run failed, and the end token; then that
// the scanner, on a copy with nothing after it, agrees.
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

    // The scanner that the tokenizer runs on gives the same tokens directly.
    const std::vector<exprlex::token> scanned = scan_until_failure(r.text);
    EXPECT_EQ(scanned.size(), got.size());
    for (std::size_t i = 0; i < scanned.size() && i < got.size(); ++i) {
        SCOPED_TRACE("scanned token " + std::to_string(i));
        EXPECT_EQ(scanned[i].kind, got[i].kind);
        EXPECT_EQ(show(scanned[i].text), show(got[i].text));
        EXPECT_EQ(scanned[i].offset, got[i].offset);
    }
}

inline void expect_runs(const std::vector<row>& rows) {
    exprlex::tokenizer lexer;
    for (const auto& r : rows) {
        expect_run(lexer, r);
    }
}

}  // namespace lex_check
