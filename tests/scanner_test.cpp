#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "lex_check.hpp"
#include "machine_paths.hpp"
#include "scan_table.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace std::string_literals;
using exprlex::operator_kind;
using exprlex::token_kind;
using exprlex::token_view;

namespace scanner_test {
namespace {

constexpr auto sym = token_kind::symbol;
constexpr auto str = token_kind::string;
constexpr auto err = token_kind::error;

// One view as the scanner must hand it out, and the position after it.
using view = scan_table::view;

struct scan_row {
    std::string text;
    std::vector<view> views;
};

// Scans row.text from an exact copy and checks every view, that the scan then
// ends for good with the last view left untouched, and that the position is
// the end of the text.
void expect_scan(const scan_row& row) {
    SCOPED_TRACE("text \"" + lex_check::show(row.text) + "\"");
    const lex_check::exact_copy copy(row.text);
    exprlex::scanner scanner(copy.view());
    token_view t;
    std::size_t i = 0;
    while (scanner.next(t)) {
        SCOPED_TRACE("view " + std::to_string(i));
        ASSERT_LT(i, row.views.size()) << "extra view " << lex_check::show(std::string(t.text));
        const view& want = row.views[i++];
        EXPECT_EQ(t.kind, want.kind);
        EXPECT_EQ(lex_check::show(std::string(t.text)), lex_check::show(want.text));
        EXPECT_EQ(t.offset, want.offset);
        EXPECT_EQ(t.escaped, want.escaped);
        // The view points into the text itself.
        EXPECT_EQ(t.text.data(), copy.view().data() + t.offset);
    }
    EXPECT_EQ(i, row.views.size());
    const token_view last = t;
    EXPECT_FALSE(scanner.next(t));
    EXPECT_EQ(t.kind, last.kind);
    EXPECT_EQ(t.text.data(), last.text.data());
    EXPECT_EQ(t.offset, last.offset);
    EXPECT_EQ(scanner.position(), row.text.size());
    lex_check::expect_on_every_path_in_blocks(row.text);
    lex_check::expect_on_every_path_at_every_length(row.text);
}

// The shared table of texts and their views, which the bindings' tests read
// too; the tokenizer gives the same kinds and offsets up to the first failure.
TEST(Scanner, SharedTable) {
    exprlex::tokenizer lexer;
    for (const scan_table::group& group : scan_table::load()) {
        SCOPED_TRACE(group.name);
        for (const scan_table::row& row : group.rows) {
            expect_scan({row.text, row.views});
            SCOPED_TRACE("tokenizer on \"" + lex_check::show(row.text) + "\"");
            std::size_t until = 0;
            while (until < row.views.size() && !exprlex::is_failure(row.views[until++].kind)) {
            }
            EXPECT_EQ(lexer.tokenize(row.text),
                      until == 0 || !exprlex::is_failure(row.views[until - 1].kind));
            ASSERT_EQ(lexer.tokens().size(), until);
            for (std::size_t i = 0; i < until; ++i) {
                EXPECT_EQ(lexer.tokens()[i].kind, row.views[i].kind);
                EXPECT_EQ(lexer.tokens()[i].offset, row.views[i].offset);
            }
        }
    }
}

// Where the next scan begins, after each token.
TEST(Scanner, PositionAfterEachToken) {
    const struct {
        std::string text;
        std::vector<std::size_t> positions;
    } rows[] = {
        {"ab  + 'c' ", {2, 5, 9}},
        {"$x 1..2 12e", {1, 2, 5, 7, 10, 11}},
        {"# c\n'open", {9}},
        {"x '", {1, 3}},
        {"a /* c */", {1}},
        {"  ", {}},
        {" # c", {}},
    };
    // A new scanner stands at 0 whatever its text holds, on every path.
    for (const auto& row : rows) {
        for (const auto path : machine_paths::on_this_machine(true)) {
            SCOPED_TRACE(row.text + ", path " + std::to_string(static_cast<int>(path)));
            const lex_check::exact_copy copy(row.text);
            exprlex::scanner scanner(copy.view(), path);
            EXPECT_EQ(scanner.position(), 0u);
            EXPECT_EQ(exprlex::scanner(scanner).position(), 0u);
            std::vector<std::size_t> got;
            token_view t;
            while (scanner.next(t)) {
                got.push_back(scanner.position());
            }
            EXPECT_EQ(got, row.positions);
            // Blanks and comments after the last token are passed once no token is left.
            EXPECT_EQ(scanner.position(), row.text.size());
        }
    }
}

// More tokens than one batch holds, with positions and errors across batches.
TEST(Scanner, LongTextsAcrossBatches) {
    std::string text;
    std::vector<view> want;
    for (std::size_t i = 0; i < 1000; ++i) {
        want.push_back({sym, "v" + std::to_string(i), text.size()});
        text += want.back().text;
        if (i % 7 == 3) {
            want.push_back({err, "$ ", text.size() + 1});
            text += " $";
        }
        text += ' ';
    }
    expect_scan({text, want});
}

TEST(Scanner, RangeForIteratorsAndCopies) {
    const std::string text = "a + 'b\\n' $";
    std::vector<std::string> texts;
    for (token_view t : exprlex::scanner(text)) {
        texts.emplace_back(t.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "+", "b\\n", "$"}));

    exprlex::scanner scanner(text);
    token_view first;
    ASSERT_TRUE(scanner.next(first));
    // A copy scans on independently from where the original stands.
    exprlex::scanner copy = scanner;
    token_view t;
    ASSERT_TRUE(copy.next(t));
    EXPECT_EQ(t.text, "+");
    ASSERT_TRUE(copy.next(t));
    EXPECT_EQ(t.text, "b\\n");
    EXPECT_EQ(copy.position(), 9u);
    EXPECT_EQ(scanner.position(), 1u);
    // A moved scanner goes on too; begin() starts where it stands.
    exprlex::scanner moved = std::move(scanner);
    auto it = moved.begin();
    ASSERT_NE(it, moved.end());
    EXPECT_EQ(it->text, "+");
    EXPECT_EQ((*it++).text, "+");
    EXPECT_EQ(it->text, "b\\n");
    EXPECT_EQ(it->escaped, true);
    ++it;
    EXPECT_EQ(it->kind, err);
    EXPECT_EQ(it->text, "$");
    ++it;
    EXPECT_EQ(it, moved.end());

    exprlex::scanner empty;
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_FALSE(empty.next(t));
    EXPECT_EQ(empty.position(), 0u);
}

// A copy, made or assigned at any point of a batch (fresh, in the middle,
// just before and after a fill of the batch, at the end), scans on exactly as the
// original does, on every path; so does the original.
TEST(Scanner, CopiesScanOnAsTheOriginalFromEveryPoint) {
    using exprlex::detail::scan_path;
    std::string text;
    for (int i = 0; text.size() < 3000; ++i) {
        text += "v" + std::to_string(i) + " + 'a\\'b' 1.5 $" + (i % 5 == 0 ? " 1..2 # c\n" : " ");
    }
    const std::string other = "other := 1 + 2 * 3 $ " + std::string(200, 'x');
    for (const scan_path path : machine_paths::on_this_machine(true)) {
        ASSERT_EQ(machine_paths::unsupported(path), "");
        SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
        const std::vector<lex_check::placed_view> all = lex_check::views_on(text, path);
        ASSERT_GT(all.size(), 600u);
        // The views after the first n, as a scanner standing there gives them.
        const auto rest_of = [&](exprlex::scanner& s, std::size_t n) {
            std::vector<lex_check::placed_view> got;
            token_view v;
            while (s.next(v)) {
                got.push_back({v.kind, v.offset, v.text.size(), v.escaped, s.position()});
            }
            EXPECT_EQ(got, std::vector<lex_check::placed_view>(all.begin() + n, all.end()));
            EXPECT_EQ(s.position(), text.size());
        };
        for (std::size_t n = 0; n <= all.size() && !HasFailure(); ++n) {
            SCOPED_TRACE("after " + std::to_string(n) + " views");
            exprlex::scanner original(text, path);
            token_view v;
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_TRUE(original.next(v));
            }
            exprlex::scanner made(original);
            exprlex::scanner assigned(other, path);
            assigned.next(v);
            assigned = original;
            EXPECT_EQ(made.position(), original.position());
            EXPECT_EQ(assigned.position(), original.position());
            // The original first: its fills overwrite its own batch, which
            // a copy must not read.
            rest_of(original, n);
            rest_of(made, n);
            rest_of(assigned, n);
        }
    }
}

TEST(Scanner, UnescapeResolvesAsTheTokenizerDoes) {
    const std::pair<std::string, std::string> rows[] = {
        {"xyz", "xyz"},   {"it\\'s", "it's"},      {"a\\\\b", "a\\b"},
        {"\\\\n", "\\n"}, {"\\r\\n\\t", "\r\n\t"}, {"x\\q", "xq"},
        {"\\N", "N"},     {"ab\\", "ab"},          {"", ""},
    };
    for (const auto& [body, value] : rows) {
        SCOPED_TRACE(body);
        EXPECT_EQ(exprlex::unescape(body), value);
        exprlex::token t;
        t.assign_view({str, body, 3, true});
        EXPECT_EQ(t.text, value);
        EXPECT_EQ(t.offset, 3u);
    }
}

TEST(TokenView, IsFailureForTheFailureKindsOnly) {
    for (int code = 0; code < 128; ++code) {
        SCOPED_TRACE(code);
        const token_view v{static_cast<token_kind>(code), "", 0, false};
        EXPECT_EQ(v.is_failure(), code >= 1 && code <= 4);
        EXPECT_EQ(exprlex::is_failure(v.kind), v.is_failure());
    }
}

// What each token was scanned from: quotes with a string, an error's own
// character, an unterminated literal from its quote to the end.
TEST(TokenView, SourceSpanIsWhatTheTokenConsumed) {
    const struct {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
    } rows[] = {
        {"ab + 'c\\'d'", {{0, 2}, {3, 4}, {5, 11}}},
        {"$x", {{0, 1}, {1, 2}}},
        {"a$", {{0, 1}, {1, 2}}},
        {"1..2 <=", {{0, 2}, {2, 4}, {5, 7}}},
        {"x '", {{0, 1}, {2, 3}}},
        {"x 'open\n1", {{0, 1}, {2, 9}}},
        {"''", {{0, 2}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const lex_check::exact_copy copy(row.text);
        exprlex::scanner scanner(copy.view());
        std::vector<std::pair<std::size_t, std::size_t>> got;
        token_view t;
        while (scanner.next(t)) {
            got.emplace_back(t.source_begin(), t.source_end());
            EXPECT_EQ(t.source_end(), scanner.position());
        }
        EXPECT_EQ(got, row.spans);
    }
}

// Several threads, each with its own scanner and tokenizer over the same
// read-only texts, agree with one thread.
TEST(Threads, ScannersAndTokenizersShareReadOnlyTexts) {
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i) {
        std::string t;
        for (int j = 0; j < 2000; ++j) {
            t += "alpha_" + std::to_string(i * j) + " := 'v\\'" + std::to_string(j) + "' + 1.5e" +
                 std::to_string(j % 9) + (j % 97 == 5 ? " $ " : " # c\n");
        }
        texts.push_back(std::move(t));
    }
    // What one thread makes of each text: the scanner's views, and the tokens.
    auto run = [&](std::size_t i) {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (token_view v : exprlex::scanner(texts[i])) {
            spans.emplace_back(v.offset, v.text.size());
        }
        exprlex::tokenizer lexer;
        const bool ok = lexer.tokenize(texts[i]);
        return std::make_pair(spans, std::make_pair(ok, lexer.tokens().size()));
    };
    std::vector<decltype(run(0))> expected;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        expected.push_back(run(i));
    }
    std::vector<decltype(run(0))> got(4 * texts.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < got.size(); ++k) {
        threads.emplace_back([&, k] { got[k] = run(k % texts.size()); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k], expected[k % texts.size()]) << "thread " << k;
    }
}

// Every path this machine has is reported supported and is taken when
// chosen; a path it lacks is refused and changes nothing.
TEST(Scanner, EveryPathOfTheMachineIsTakenWhenChosen) {
    using exprlex::detail::scan_path;
    for (const scan_path path :
         {scan_path::plain, scan_path::blocks, scan_path::sse2, scan_path::avx2}) {
        SCOPED_TRACE(machine_paths::name(path));
        const scan_path before = exprlex::detail::default_scan_path();
        if (machine_paths::has(path)) {
            EXPECT_EQ(machine_paths::unsupported(path), "");
            const machine_paths::taken taken(path);
            EXPECT_FALSE(taken.refused());
            EXPECT_EQ(exprlex::detail::default_scan_path(), path);
        } else {
            EXPECT_FALSE(exprlex::detail::path_supported(path));
            EXPECT_FALSE(exprlex::detail::set_scan_path(path));
        }
        EXPECT_EQ(exprlex::detail::default_scan_path(), before);
    }
}

#if defined(__unix__) || defined(__APPLE__)
// Texts whose last byte is the last of a readable page, an unreadable one
// after it: no path reads past a text, whatever runs into its last byte.
TEST(Scanner, NoPathReadsPastTheLastByteOfAPage) {
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 256);
    const auto size = static_cast<std::size_t>(page);
    void* const map =
        mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* const base = static_cast<char*>(map);
    ASSERT_EQ(mprotect(base + size, size, PROT_NONE), 0);
    char* const page_end = base + size;
    const std::string endings[] = {
        "x + 'open", "x + 'a\\", "x + '",  "# note", "/* note *", "/* note",
        "x /",       "x #",      "abc_12", "1.5e+",  "12e",       "1..2",
        "a <",       "a :",      "x $",    "x \\",   "'a' 'b'",   "f(x) >= 2",
    };
    for (const std::string& ending : endings) {
        std::string text = "a1 + 'b\\'c' * 2.5e3 // c\n /* d */ x <= y # e\n";
        while (text.size() < 200) {
            text += " k_9 <> 'z' ";
        }
        text += ending;
        for (std::size_t length = 0; length <= 130; ++length) {
            const std::string_view tail(text.data() + text.size() - length, length);
            char* const first = page_end - length;
            std::memcpy(first, tail.data(), length);
            const std::vector<lex_check::placed_view> plain =
                lex_check::views_on(tail, exprlex::detail::scan_path::plain);
            for (const auto path : machine_paths::on_this_machine()) {
                SCOPED_TRACE("the last " + std::to_string(length) + " bytes of \"" +
                             lex_check::show(text) + "\", path " + machine_paths::name(path));
                ASSERT_EQ(machine_paths::unsupported(path), "");
                exprlex::scanner scanner(std::string_view(first, length), path);
                std::vector<lex_check::placed_view> got;
                token_view v;
                while (scanner.next(v)) {
                    got.push_back({v.kind, v.offset, v.text.size(), v.escaped, scanner.position()});
                }
                EXPECT_EQ(got, plain);
                if (HasFailure()) {
                    munmap(map, 2 * size);
                    return;
                }
            }
        }
    }
    munmap(map, 2 * size);
}
#endif

}  // namespace
}  // namespace scanner_test
