#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json_check.hpp"
#include "run_process.hpp"

namespace fs = std::filesystem;
using test_support::run_process;

namespace {

// A folder of fixture files for one test, removed afterwards.
class DumpTool : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("exprlex-dump-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    static test_support::process_result dump(const std::vector<std::string>& args,
                                             const std::string& input = std::string()) {
        return run_process(EXPRLEX_DUMP, args, input);
    }

    static std::vector<std::string> lines(const std::string& s) {
        std::vector<std::string> out;
        std::istringstream in(s);
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    fs::path dir_;
};

TEST_F(DumpTool, TextListingIsAlignedAndEscaped) {
    const std::string path = file("a.ex", "x := 'a\\tb\\\\' + 1.5e3\n\t(y <> 'caf\xc3\xa9')");
    const auto r = dump({path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "1:1       symbol        x\n"
              "1:3       assign        :=\n"
              "1:7       string        a\\tb\\\\\n"
              "1:15      +             +\n"
              "1:17      number        1.5e3\n"
              "2:2       (             (\n"
              "2:3       symbol        y\n"
              "2:5       not_equal     <>\n"
              "2:9       string        caf\\xc3\\xa9\n"
              "2:15      )             )\n");
}

TEST_F(DumpTool, ErrorGivesDiagnosticWithCaretAndStatusOne) {
    const struct {
        std::string text;
        std::string last_line;
        std::string diagnostic;
    } rows[] = {
        {"a + $b", "1:5       error         $b",
         "NAME:1:5: error: unrecognised character\na + $b\n    ^\n"},
        {"x\n  y = 1.2.3", "2:7       number_error  1.2",
         "NAME:2:7: error: malformed number\n  y = 1.2.3\n      ^\n"},
        {"s = 'open\nmore", "1:6       string_error  open\\nmore",
         "NAME:1:5: error: unterminated string literal\ns = 'open\n    ^\n"},
        {"\tq = '", "1:6       string_error  '",
         "NAME:1:6: error: unterminated string literal\n\tq = '\n\t    ^\n"},
        {"v \x01", "1:3       error         \\x01",
         "NAME:1:3: error: unrecognised character\nv \\x01\n  ^\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string path = file("e.ex", row.text);
        const auto r = dump({path});
        EXPECT_EQ(r.status, 1);
        ASSERT_FALSE(lines(r.out).empty());
        EXPECT_EQ(lines(r.out).back(), row.last_line);
        std::string want = row.diagnostic;
        want.replace(0, 4, path);
        EXPECT_EQ(r.err, want);
    }
}

// --comments and --blanks list the new kinds among the others, each alone
// or both; in JSON the texts of all the tokens then make up the input.
TEST_F(DumpTool, CommentsAndBlanksOnRequest) {
    const std::string text = "a # n\r\n/* b */+'c d'";
    const std::string path = file("c.ex", text);
    EXPECT_EQ(dump({"--comments", "--blanks", path}).out,
              "1:1       symbol        a\n"
              "1:2       blank          \n"
              "1:3       comment       # n\\r\n"
              "1:7       blank         \\n\n"
              "2:1       comment       /* b */\n"
              "2:8       +             +\n"
              "2:10      string        c d\n");
    EXPECT_EQ(dump({"--comments", path}).out,
              "1:1       symbol        a\n"
              "1:3       comment       # n\\r\n"
              "2:1       comment       /* b */\n"
              "2:8       +             +\n"
              "2:10      string        c d\n");
    EXPECT_EQ(dump({"--blanks", path}).out,
              "1:1       symbol        a\n"
              "1:2       blank          \n"
              "1:7       blank         \\n\n"
              "2:8       +             +\n"
              "2:10      string        c d\n");
    const auto json = lines(dump({"--json", "--blanks", "--comments", path}).out);
    ASSERT_EQ(json.size(), 8u);
    EXPECT_EQ(json[3],
              "{\"kind\":17,\"name\":\"blank\",\"text\":\"\\n\",\"offset\":6,"
              "\"line\":1,\"column\":7}");
}

TEST_F(DumpTool, JsonLinesParseForEveryByte) {
    // Each byte raw inside a literal (but the quote and the backslash), then
    // each byte escaped, then raw bytes in an error token.
    std::string all;
    for (int c = 0; c < 256; ++c) {
        if (c != '\'' && c != '\\') {
            all += "'" + std::string(1, static_cast<char>(c)) + "' ";
        }
        all += "'\\" + std::string(1, static_cast<char>(c)) + "' ";
    }
    all += "\x01 $ '\xff";
    const std::string path = file("bytes.ex", all);
    const auto r = dump({"--json", path});
    EXPECT_EQ(r.status, 1);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 254u + 256u + 2u);
    for (const auto& line : out) {
        EXPECT_TRUE(json_check::is_json(line)) << line;
    }
    EXPECT_EQ(out.back(), "{\"input\":\"" + path +
                              "\",\"ok\":false,\"end_offset\":" + std::to_string(all.size()) + "}");
}

// Every byte listed is a byte of the input: an error at the last character is
// that character alone, not the tokenizer's two characters, while a NUL that
// the input holds is listed.
TEST_F(DumpTool, ErrorAtTheEndListsOnlyBytesOfTheInput) {
    const struct {
        std::string input;
        std::string listing;
        std::string json_text;
    } rows[] = {
        {"a $", "1:3       error         $\n", "$"},
        {"a $\n", "1:3       error         $\\n\n", "$\\n"},
        {std::string("a $\0", 4), "1:3       error         $\\x00\n", "$\\u0000"},
        {std::string("a \0", 3), "1:3       error         \\x00\n", "\\u0000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.listing);
        const auto text = dump({}, row.input);
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(text.out, "1:1       symbol        a\n" + row.listing);
        const auto json = dump({"--json"}, row.input);
        ASSERT_EQ(lines(json.out).size(), 3u);
        EXPECT_EQ(lines(json.out)[1], "{\"kind\":1,\"name\":\"error\",\"text\":\"" + row.json_text +
                                          "\",\"offset\":2,\"line\":1,\"column\":3}");
    }
}

// The validator itself must reject what is not JSON, or the test above proves nothing.
TEST(JsonCheck, RejectsWhatIsNotJson) {
    EXPECT_TRUE(json_check::is_json("{\"a\":[1,-2.5e3,true,null,\"\\u00e9\\n\"]}"));
    for (const std::string bad :
         {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\" 1}", "[1 2]", "\"\xe9\"", "\"a\nb\"",
          "\"\\x41\"", "\"\\u12\"", "01", "{} {}", "tru"}) {
        EXPECT_FALSE(json_check::is_json(bad)) << bad;
    }
}

TEST_F(DumpTool, JsonFields) {
    const auto r = dump({"--json", "-"}, "a\n 'b\\n\"\xe9'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        "{\"kind\":8,\"name\":\"symbol\",\"text\":\"a\",\"offset\":0,\"line\":1,\"column\":1}\n"
        "{\"kind\":9,\"name\":\"string\",\"text\":\"b\\n\\\"\\u00e9\",\"offset\":4,\"line\":2,"
        "\"column\":3}\n"
        "{\"input\":\"<stdin>\",\"ok\":true,\"end_offset\":10}\n");
}

TEST_F(DumpTool, StandardInputWhenNoFileOrDash) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}}) {
        const auto r = dump(args, "1+2");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(
            r.out,
            "1:1       number        1\n1:2       +             +\n1:3       number        2\n");
    }
    const auto bad = dump({}, "#\n@");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "<stdin>:2:1: error: unrecognised character\n@\n^\n");
}

TEST_F(DumpTool, EmptyFilesAndFilesWithoutFinalLineFeed) {
    EXPECT_EQ(dump({file("empty.ex", "")}).out, "");
    EXPECT_EQ(dump({file("empty.ex", "")}).status, 0);
    const auto r = dump({"--json", file("nolf.ex", "z")});
    EXPECT_EQ(
        r.out,
        "{\"kind\":8,\"name\":\"symbol\",\"text\":\"z\",\"offset\":0,\"line\":1,\"column\":1}\n"
        "{\"input\":\"" +
            (dir_ / "nolf.ex").string() + "\",\"ok\":true,\"end_offset\":1}\n");
}

// Unreadable inputs are named and skipped; the others are still processed.
TEST_F(DumpTool, MissingFilesAndDirectoriesGiveStatusTwo) {
    const std::string good = file("good.ex", "g");
    const std::string missing = (dir_ / "missing.ex").string();
    const auto r = dump({missing, dir_.string(), good});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "exprlex-dump: cannot read '" + missing +
                         "': No such file or directory\n"
                         "exprlex-dump: cannot read '" +
                         dir_.string() + "': Is a directory\n");
    EXPECT_EQ(r.out, "==> " + good + " <==\n1:1       symbol        g\n");

    // An unreadable file outranks an error token in the status.
    const auto both = dump({file("bad.ex", "$"), missing});
    EXPECT_EQ(both.status, 2);
}

TEST_F(DumpTool, UsageHelpAndVersion) {
    const auto help = dump({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: exprlex-dump", 0), 0u);

    const auto version = dump({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("exprlex-dump ", 0), 0u);

    const struct {
        std::vector<std::string> args;
        std::string message;
    } usage_errors[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-kj"}, "unknown option '-kj'"},
        {{"--max-errors"}, "option '--max-errors' needs an argument"},
        {{"--max-errors", "-1"}, "invalid argument '-1' for '--max-errors'"},
        {{"--max-errors=", "-"}, "invalid argument '' for '--max-errors'"},
        {{"--max-errors=2x"}, "invalid argument '2x' for '--max-errors'"},
        {{"--max-errors", "99999999999999999999999"},
         "invalid argument '99999999999999999999999' for '--max-errors'"},
    };
    for (const auto& row : usage_errors) {
        SCOPED_TRACE(row.message);
        const auto bad = dump(row.args, "x");
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, "exprlex-dump: " + row.message + "\nTry 'exprlex-dump --help'.\n");
    }

    // After "--" every argument is an input, even one that looks like an option.
    const auto dashed = dump({"--", "--json"});
    EXPECT_EQ(dashed.status, 2);
    EXPECT_EQ(dashed.err, "exprlex-dump: cannot read '--json': No such file or directory\n");
}

// A large input with many lines: every token listed, positions still right at the end.
TEST_F(DumpTool, LargeInput) {
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "alpha + 12 * (beta - 'x')\n";
    }
    const auto r = dump({"--json", file("big.ex", text)});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 200000u * 9 + 1);
    EXPECT_EQ(out[out.size() - 2], "{\"kind\":41,\"name\":\")\",\"text\":\")\",\"offset\":" +
                                       std::to_string(text.size() - 2) +
                                       ",\"line\":200000,\"column\":25}");
}

// With -k every token of the text is listed and every error gets its own
// diagnostic, in order; the status says that there were errors.
TEST_F(DumpTool, KeepGoingReportsEveryError) {
    const std::string path = file("k.ex", "a $ b\n  1..2 + x\n\t'open");
    for (const std::string flag : {"-k", "--keep-going"}) {
        const auto r = dump({flag, path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out,
                  "1:1       symbol        a\n"
                  "1:3       error         $ \n"
                  "1:5       symbol        b\n"
                  "2:3       number_error  1.\n"
                  "2:5       number        .2\n"
                  "2:8       +             +\n"
                  "2:10      symbol        x\n"
                  "3:3       string_error  open\n");
        EXPECT_EQ(r.err, path + ":1:3: error: unrecognised character\na $ b\n  ^\n" + path +
                             ":2:3: error: malformed number\n  1..2 + x\n  ^\n" + path +
                             ":3:2: error: unterminated string literal\n\t'open\n\t^\n");
    }
    const auto json = dump({"-k", "--json", path});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(lines(json.out).size(), 9u);
    EXPECT_EQ(lines(json.out).back(),
              "{\"input\":\"" + path + "\",\"ok\":false,\"end_offset\":23,\"errors\":3}");
    // Without errors -k changes nothing but the summary's count.
    const auto clean = dump({"-k", "--json", "-"}, "x");
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(lines(clean.out).back(),
              "{\"input\":\"<stdin>\",\"ok\":true,\"end_offset\":1,\"errors\":0}");
    // Tokens before the first error are the same in both modes.
    const auto first = dump({path});
    EXPECT_EQ(first.out, "1:1       symbol        a\n1:3       error         $ \n");
}

// With -k the diagnostics stop at --max-errors (20 unless given), then one line
// counts the rest; the listing and the summary's count stay whole.
TEST_F(DumpTool, KeepGoingStopsWritingDiagnosticsAtTheLimit) {
    std::string text;
    for (int i = 0; i < 25; ++i) {
        text += "a $\n";
    }
    const std::string path = file("many.ex", text);
    const std::string one = ": error: unrecognised character\na $\n  ^\n";
    const struct {
        std::vector<std::string> args;
        std::size_t diagnostics;
        std::string last_line;
    } rows[] = {
        {{}, 20, ": 5 more errors not shown; --max-errors 0 shows all\n"},
        {{"--max-errors", "0"}, 25, ""},
        {{"--max-errors=24"}, 24, ": 1 more error not shown; --max-errors 0 shows all\n"},
        {{"--max-errors", "25"}, 25, ""},
        {{"--max-errors", "1"}, 1, ": 24 more errors not shown; --max-errors 0 shows all\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.diagnostics);
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"-k", path});
        const auto r = dump(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lines(r.out).size(), 50u);
        std::string want;
        for (std::size_t i = 0; i < row.diagnostics; ++i) {
            want += path + ":" + std::to_string(i + 1) + ":3" + one;
        }
        if (!row.last_line.empty()) {
            want += path + row.last_line;
        }
        EXPECT_EQ(r.err, want);

        args.insert(args.begin(), "--json");
        EXPECT_EQ(lines(dump(args).out).back(),
                  "{\"input\":\"" + path + "\",\"ok\":false,\"end_offset\":100,\"errors\":25}");
    }
    // Without -k the listing ends at the first error whatever the limit.
    EXPECT_EQ(dump({"--max-errors", "0", path}).err, path + ":1:3" + one);
}

// A source line too long to show whole is cut to a window around the caret,
// so that diagnostics stay small whatever the text; shorter lines are whole.
TEST_F(DumpTool, LongSourceLinesAreCutAroundTheCaret) {
    const std::string before(2000, 'a');
    const std::string after(2000, 'b');
    const auto r = dump({"-"}, "x + " + before + " $ " + after + "\nnext");
    EXPECT_EQ(r.status, 1);
    const std::string shown = "..." + std::string(511, 'a') + " $ " + std::string(510, 'b') + "...";
    EXPECT_EQ(r.err, "<stdin>:1:2006: error: unrecognised character\n" + shown + "\n" +
                         std::string(3 + 512, ' ') + "^\n");
    const std::string whole(1000, 'c');
    EXPECT_EQ(dump({"-"}, whole + " $").err, "<stdin>:1:1002: error: unrecognised character\n" +
                                                 whole + " $\n" + std::string(1001, ' ') + "^\n");
}

}  // namespace
