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
#include "machine_paths.hpp"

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

// One view as a path hands it out, by where it lies in its text, and the
// position after it.
struct placed_view {
    token_kind kind;
    std::size_t offset;
    std::size_t size;
    bool escaped;
    std::size_t position;
    bool operator==(const placed_view& o) const {
        return kind == o.kind && offset == o.offset && size == o.size && escaped == o.escaped &&
               position == o.position;
    }
};

inline std::ostream& operator<<(std::ostream& os, const placed_view& v) {
    return os << exprlex::kind_name(v.kind) << " at " << v.offset << " of " << v.size
              << (v.escaped ? " escaped" : "") << ", then " << v.position;
}

inline std::vector<placed_view> views_on(
    std::string_view text, exprlex::detail::scan_path path,
    exprlex::scan_options options = exprlex::scan_options::none) {
    const exact_copy copy(text);
    exprlex::scanner scanner(copy.view(), path, options);
    std::vector<placed_view> out;
    exprlex::token_view v;
    while (scanner.next(v)) {
        out.push_back({v.kind, v.offset, v.text.size(), v.escaped, scanner.position()});
    }
    return out;
}

// The text placed at every offset 0 to 63 of a block, blanks before it and a
// line feed and blanks after it, enough for the bulk path to take all of it,
// in the first block or across the edge into the second: every path gives
// the views of the plain path, which are the text's own, moved by the
// offset, unless what follows the text changes them (an open string, an
// error on the last character). With options, the blanks around the text
// are tokens too, and every path gives the plain path's views of it all.
inline void expect_on_every_path_in_blocks(
    const std::string& text, exprlex::scan_options options = exprlex::scan_options::none) {
    using exprlex::detail::scan_path;
    const std::string after = "\n" + std::string(70, ' ');
    const std::vector<placed_view> own = views_on(text, scan_path::plain, options);
    const bool unchanged =
        options == exprlex::scan_options::none && views_on(text + after, scan_path::plain) == own;
    for (std::size_t at = 0; at < 64; ++at) {
        const std::string placed = std::string(at, ' ') + text + after;
        std::vector<placed_view> want = own;
        for (placed_view& v : want) {
            v.offset += at;
            v.position += at;
        }
        if (!unchanged) {
            want = views_on(placed, scan_path::plain, options);
        }
        for (const scan_path path : machine_paths::on_this_machine()) {
            SCOPED_TRACE("placed at " + std::to_string(at) + " of a block, path " +
                         machine_paths::name(path));
            ASSERT_EQ(machine_paths::unsupported(path), "");
            EXPECT_EQ(views_on(placed, path, options), want);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// The tokens a tokenizer owns after a run, with the run's result.
inline std::vector<exprlex::token> owned_by(exprlex::tokenizer& lexer, const std::string& text,
                                            bool& ok) {
    ok = lexer.tokenize(text);
    return std::vector<exprlex::token>(lexer.tokens().begin(), lexer.tokens().end());
}

inline bool same_tokens(const std::vector<exprlex::token>& a,
                        const std::vector<exprlex::token>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].offset != b[i].offset) {
            return false;
        }
    }
    return true;
}

// The text after 0 to 130 bytes of blanks, or of tokens, with nothing after
// it, so that it ends at every offset of a block and lies in the last bytes,
// which the bulk path scans from a copy, at every length up to 130: every
// path gives the plain path's views, and after blanks the text's own, moved;
// the tokenizer on every path gives the plain path's tokens.
inline void expect_on_every_path_at_every_length(const std::string& text) {
    using exprlex::detail::scan_path;
    const std::vector<placed_view> own = views_on(text, scan_path::plain);
    exprlex::tokenizer lexer;
    for (const bool blanks : {true, false}) {
        for (std::size_t at = 0; at == 0 || at + text.size() <= 130; ++at) {
            std::string placed;
            while (placed.size() < at) {
                placed += blanks ? ' ' : "ab+1 "[placed.size() % 5];
            }
            if (!blanks && at != 0) {
                placed.back() = ' ';
            }
            placed += text;
            std::vector<placed_view> want = views_on(placed, scan_path::plain);
            if (blanks) {
                std::vector<placed_view> moved = own;
                for (placed_view& v : moved) {
                    v.offset += at;
                    v.position += at;
                }
                EXPECT_EQ(want, moved) << "the plain path after " << at << " blanks";
            }
            bool plain_ok = false;
            std::vector<exprlex::token> plain_tokens;
            {
                const machine_paths::taken plain(scan_path::plain);
                ASSERT_FALSE(plain.refused());
                plain_tokens = owned_by(lexer, placed, plain_ok);
            }
            for (const scan_path path : machine_paths::on_this_machine()) {
                SCOPED_TRACE(std::string("after ") + std::to_string(at) +
                             (blanks ? " blanks" : " bytes of tokens") + ", path " +
                             machine_paths::name(path));
                ASSERT_EQ(machine_paths::unsupported(path), "");
                EXPECT_EQ(views_on(placed, path), want);
                const machine_paths::taken taken(path);
                ASSERT_FALSE(taken.refused());
                bool ok = false;
                const std::vector<exprlex::token> tokens = owned_by(lexer, placed, ok);
                EXPECT_EQ(ok, plain_ok);
                EXPECT_TRUE(same_tokens(tokens, plain_tokens));
                if (::testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
}

// Tokenizes r.text with lexer and checks the whole outcome: the result, each
// token (kind, text, offset), that only the last token may be a failure and
// that it is one exactly when the run failed, and the end token; then that
// the scanner, on a copy with nothing after it, agrees, and every path of it
// with the text placed in blocks.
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
    // And so does each path of the scanner, with the text in blocks and in
    // the last bytes.
    expect_on_every_path_in_blocks(r.text);
    expect_on_every_path_at_every_length(r.text);
}

inline void expect_runs(const std::vector<row>& rows) {
    exprlex::tokenizer lexer;
    for (const auto& r : rows) {
        expect_run(lexer, r);
    }
}

}  // namespace lex_check
