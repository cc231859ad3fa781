#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exprlex/position.hpp"
#include "json_check.hpp"
#include "run_process.hpp"

namespace fs = std::filesystem;
using test_support::run_process;

namespace dump_test {
namespace {

// A folder of fixture files for one test, removed afterwards.
class DumpTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folders.
        dir_ = fs::temp_directory_path() /
               ("exprlex-dump-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / name;
        // Binary mode keeps the bytes as given. The stream is a temporary, so it is flushed and
        // closed at the end of this statement, before the program opens the file.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // An empty argument list makes the program read the input given here, as does a "-" among the
    // arguments.
    static test_support::process_result dump(const std::vector<std::string>& args,
                                             const std::string& input = std::string()) {
        return run_process(EXPRLEX_DUMP, args, input);
    }

    // The line feeds are dropped, and one at the very end adds no empty line, so the size of the
    // result is the number of lines printed.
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
              "2:9       string        café\n"
              "2:15      )             )\n");
}

// Text is shown as it was written: well-formed UTF-8 as it is, control
// characters (C1's too) and bytes of no well-formed sequence as \xNN; JSON
// gets the characters, U+FFFD for each such byte, and the exact bytes beside.
TEST_F(DumpTool, TextIsShownAsWritten) {
    const struct {
        std::string body;
        std::string listed;
        std::string json;  // the text and, when a byte was replaced, text_bytes
    } rows[] = {
        {"na\xc3\xafve", "naïve", "\"text\":\"naïve\""},
        {"\xe6\x97\xa5 \xf0\x9f\x98\x80 \xe2\x82\xac", "日 😀 €", "\"text\":\"日 😀 €\""},
        {"caf\xe9", "caf\\xe9", "\"text\":\"caf\\ufffd\",\"text_bytes\":\"636166e9\""},
        // A cut-off sequence, a stray continuation byte, an overlong form, a
        // surrogate and a code point past U+10FFFF: each of their bytes alone.
        {"\xe2\x82 \x80", "\\xe2\\x82 \\x80",
         "\"text\":\"\\ufffd\\ufffd \\ufffd\",\"text_bytes\":\"e2822080\""},
        {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80",
         "\"text\":\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\",\"text_"
         "bytes\":"
         "\"c0afeda080f4908080\""},
        // C1 controls, as ASCII's, are escaped; a JSON reader still gets them exactly.
        {"a\xc2\x85"
         "b\x7f\x01",
         "a\\xc2\\x85b\\x7f\\x01", "\"text\":\"a\\u0085b\\u007f\\u0001\""},
        {"\xef\xbf\xbd", "\xef\xbf\xbd", "\"text\":\"\xef\xbf\xbd\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.listed);
        const std::string input = "'" + row.body + "'";
        EXPECT_EQ(dump({}, input).out, "1:2       string        " + row.listed + "\n");
        const auto json = dump({"--json"}, input);
        ASSERT_EQ(lines(json.out).size(), 2u);
        const std::string line = lines(json.out)[0];
        EXPECT_EQ(line, "{\"kind\":9,\"name\":\"string\"," + row.json +
                            ",\"offset\":1,\"line\":1,\"column\":2}");
        // What a JSON reader gets back: the bytes from text_bytes when given,
        // else the text's UTF-8 form, which is then the token's own.
        json_check::value v;
        ASSERT_TRUE(json_check::read_utf8(line, v)) << line;
        const auto bytes = v.fields.find("text_bytes");
        if (bytes == v.fields.end()) {
            EXPECT_EQ(v.fields["text"].s, row.body);
        } else {
            std::string decoded;
            for (std::size_t i = 0; i + 1 < bytes->second.s.size(); i += 2) {
                decoded += static_cast<char>(std::stoi(bytes->second.s.substr(i, 2), nullptr, 16));
            }
            EXPECT_EQ(decoded, row.body);
        }
    }
    // The closing line's input name follows the same rule.
    const std::string path = file("caf\xe9.ex", "x");
    const auto named = dump({"--json", path});
    EXPECT_NE(lines(named.out).back().find("\\ufffd.ex\",\"input_bytes\":\""), std::string::npos)
        << lines(named.out).back();
    EXPECT_EQ(dump({"--json", file("naïve.ex", "x")}).out.find("\\u"), std::string::npos);
}

// Random bytes, UTF-8 pieces among them, in every unit: each JSON line reads
// as UTF-8 with its exact bytes kept, each column is the library's, and every
// diagnostic has its three lines, a line long enough to be cut among them.
TEST_F(DumpTool, RandomBytesInEveryUnit) {
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const char* const pieces[] = {"\xc3\xa9",
                                  "\xe6\x97\xa5",
                                  "\xf0\x9f\x98\x80",
                                  "\xcc\x81",
                                  "\xc2\x85",
                                  "'",
                                  "\t",
                                  "a",
                                  "1",
                                  " ",
                                  "$"};
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t r = next();
        if (r % 3 == 0) {
            text += static_cast<char>(r >> 8);
        } else {
            text += pieces[(r >> 8) % (sizeof pieces / sizeof pieces[0])];
        }
        if (i == 2000) {
            text += '\n';
        }
    }
    for (const char* unit : {"bytes", "code-points", "utf16"}) {
        SCOPED_TRACE(unit);
        const exprlex::text_unit u = unit[0] == 'b'   ? exprlex::text_unit::bytes
                                     : unit[0] == 'c' ? exprlex::text_unit::code_points
                                                      : exprlex::text_unit::utf16;
        const auto r = dump({"--json", "-k", "--max-errors", "0", "--columns", unit}, text);
        EXPECT_EQ(r.status, 1);
        const auto out = lines(r.out);
        ASSERT_GT(out.size(), 100u);
        std::size_t errors = 0;
        for (std::size_t i = 0; i + 1 < out.size(); ++i) {
            json_check::value v;
            ASSERT_TRUE(json_check::read_utf8(out[i], v)) << out[i];
            const exprlex::position want =
                exprlex::locate(text, std::stoul(v.fields["offset"].s), u);
            ASSERT_EQ(v.fields["line"].s + ":" + v.fields["column"].s,
                      std::to_string(want.line) + ":" + std::to_string(want.column))
                << out[i];
            errors += v.fields["name"].s.find("error") != std::string::npos ? 1 : 0;
        }
        const auto err = lines(r.err);
        ASSERT_EQ(err.size(), 3 * errors);
        for (std::size_t i = 0; i < err.size(); i += 3) {
            EXPECT_EQ(err[i].rfind("<stdin>:", 0), 0u) << err[i];
            EXPECT_EQ(err[i + 2].back(), '^') << err[i + 2];
        }
    }
}

// The caret of a diagnostic stands under the character that holds the
// offending byte, as many terminal columns in as the line shown before it.
TEST_F(DumpTool, CaretCountsTheColumnsATerminalShows) {
    const struct {
        std::string text;
        std::string diagnostic;  // the source line and the caret
    } rows[] = {
        {"'caf\xc3\xa9' $", "'café' $\n       ^\n"},
        {"'\xe6\x97\xa5\xe6\x9c\xac' + $", "'日本' + $\n         ^\n"},
        {"'\xf0\x9f\x98\x80' $", "'😀' $\n     ^\n"},
        // A combining acute accent takes no column.
        {"'e\xcc\x81' $", "'e\xcc\x81' $\n    ^\n"},
        {"'\xff\xc2\x85' $", "'\\xff\\xc2\\x85' $\n               ^\n"},
        {"\t'\xc3\xa9'\t$", "\t'é'\t$\n\t   \t^\n"},
        // An error inside a character's bytes points at that character.
        {"caf\xc3\xa9", "café\n   ^\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto r = dump({}, row.text);
        EXPECT_EQ(r.status, 1);
        const std::size_t message_end = r.err.find('\n');
        ASSERT_NE(message_end, std::string::npos);
        EXPECT_EQ(r.err.substr(message_end + 1), row.diagnostic);
    }
    // With -k the error on the second byte of é points at é too.
    const auto k = dump({"-k"}, "caf\xc3\xa9");
    EXPECT_EQ(k.err,
              "<stdin>:1:4: error: unrecognised character\ncafé\n   ^\n"
              "<stdin>:1:5: error: unrecognised character\ncafé\n   ^\n");
}

// --columns counts columns in the unit it names, as the library's locate does,
// in the listing, in JSON and in diagnostics; offsets stay in bytes.
TEST_F(DumpTool, ColumnsInTheUnitAsked) {
    const std::string text =
        "x\xc3\xa9 := '\xf0\x9f\x98\x80\xe6\x97\xa5' + \xff\n\t\xe2\x82\xac $ 1..2 ; caf\xc3\xa9";
    const struct {
        const char* name;
        exprlex::text_unit unit;
    } units[] = {{"bytes", exprlex::text_unit::bytes},
                 {"code-points", exprlex::text_unit::code_points},
                 {"utf16", exprlex::text_unit::utf16}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.name);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--columns", u.name},
                                                     {std::string("--columns=") + u.name}}) {
            std::vector<std::string> json_args = args;
            json_args.insert(json_args.end(), {"--json", "-k", "--max-errors", "0"});
            const auto r = dump(json_args, text);
            EXPECT_EQ(r.status, 1);
            const auto out = lines(r.out);
            ASSERT_GT(out.size(), 10u);
            std::string diagnostics;
            for (std::size_t i = 0; i + 1 < out.size(); ++i) {
                json_check::value v;
                ASSERT_TRUE(json_check::read_utf8(out[i], v)) << out[i];
                const std::size_t offset = std::stoul(v.fields["offset"].s);
                const exprlex::position want = exprlex::locate(text, offset, u.unit);
                EXPECT_EQ(v.fields["line"].s, std::to_string(want.line)) << out[i];
                EXPECT_EQ(v.fields["column"].s, std::to_string(want.column)) << out[i];
                if (v.fields["name"].s.find("error") != std::string::npos) {
                    const exprlex::position at = exprlex::locate(text, offset, u.unit);
                    diagnostics += "<stdin>:" + std::to_string(at.line) + ":" +
                                   std::to_string(at.column) + ": error: ";
                }
            }
            std::string messages;
            for (const std::string& line : lines(r.err)) {
                if (line.rfind("<stdin>:", 0) == 0) {
                    messages += line.substr(0, line.find(": error: ") + 9);
                }
            }
            EXPECT_EQ(messages, diagnostics);
        }
    }
    // The listing's LINE:COL too; bytes are the default.
    EXPECT_EQ(dump({"--columns", "utf16"}, "'\xf0\x9f\x98\x80' + x").out,
              "1:2       string        😀\n1:6       +             +\n1:8       symbol        x\n");
    EXPECT_EQ(dump({}, "'\xf0\x9f\x98\x80' + x").out,
              "1:2       string        😀\n1:8       +             +\n1:10      symbol        x\n");
    const auto bad = dump({"--columns", "chars"}, "x");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(
        bad.err,
        "exprlex-dump: invalid argument 'chars' for '--columns'\nTry 'exprlex-dump --help'.\n");
}

// For an open literal the two outputs differ in position: the listing gives the first character
// after the quote, the diagnostic the quote itself. In the row with the lone quote nothing follows
// it, so both say column 6. That row also begins with a tab, which is repeated in the caret line
// so that the caret stays under the quote at any tab width.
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
        // The placeholder NAME is four characters long and is replaced by the real path, which is
        // known only at run time.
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
        // A raw quote would close the literal at once and a raw backslash would escape the closing
        // quote, so these two appear only in the escaped form below.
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
    // There are 254 raw literals, 256 escaped ones, one error token and the summary. The listing
    // stops at the first error, the byte 1, so what follows it adds no lines. A raw line feed that
    // was not escaped in the output would split a line and change this count.
    ASSERT_EQ(out.size(), 254u + 256u + 2u);
    for (const auto& line : out) {
        EXPECT_TRUE(json_check::is_json(line)) << line;
    }
    // The end offset is expected to be the size of the whole text although the listing stopped
    // earlier.
    EXPECT_EQ(out.back(), "{\"input\":\"" + path +
                              "\",\"ok\":false,\"end_offset\":" + std::to_string(all.size()) + "}");
}

// Every byte listed is a byte of the input: an error at the last character is
// that character alone, not the tokenizer's two characters, while a NUL that
// the input holds is listed.
TEST_F(DumpTool, ErrorAtTheEndListsOnlyBytesOfTheInput) {
    // The rows with a NUL give their length explicitly, since a string built from the bare literal
    // would end before it.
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
        // One line each for the symbol, the error and the summary.
        ASSERT_EQ(lines(json.out).size(), 3u);
        EXPECT_EQ(lines(json.out)[1], "{\"kind\":1,\"name\":\"error\",\"text\":\"" + row.json_text +
                                          "\",\"offset\":2,\"line\":1,\"column\":3}");
    }
}

// The validator itself must reject what is not JSON, or the test above proves nothing.
TEST(JsonCheck, RejectsWhatIsNotJson) {
    EXPECT_TRUE(
        json_check::is_json("{\"a\":[1,-2.5e3,true,null,\"\\u00e9\\n\xc3\xa9\\ud83d\\ude00\"]}"));
    for (const std::string bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\" 1}", "[1 2]",
                                  "\"\xe9\"", "\"\xc3\"", "\"a\nb\"", "\"\\x41\"", "\"\\u12\"",
                                  "\"\\ud83d\"", "\"\\ude00\"", "01", "{} {}", "tru"}) {
        EXPECT_FALSE(json_check::is_json(bad)) << bad;
    }
}

TEST_F(DumpTool, JsonFields) {
    const auto r = dump({"--json", "-"}, "a\n 'b\\n\"\xe9'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        "{\"kind\":8,\"name\":\"symbol\",\"text\":\"a\",\"offset\":0,\"line\":1,\"column\":1}\n"
        "{\"kind\":9,\"name\":\"string\",\"text\":\"b\\n\\\"\\ufffd\",\"text_bytes\":\"620a22e9\","
        "\"offset\":4,\"line\":2,\"column\":3}\n"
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

// An empty input prints nothing in the text listing and still counts as success.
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
    // The readable file comes last, which shows that the program goes on after a failure. Its
    // listing gets a header line because several inputs were named, even though only one could be
    // read.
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
    // The file with the error token alone would give 1.
    EXPECT_EQ(both.status, 2);
}

TEST_F(DumpTool, UsageHelpAndVersion) {
    const auto help = dump({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the text. The rest of the help and the version number may change freely.
    EXPECT_EQ(help.out.rfind("usage: exprlex-dump", 0), 0u);

    const auto version = dump({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("exprlex-dump ", 0), 0u);

    // Short options are not taken apart, so "-kj" is unknown as a whole. An empty value after the
    // equals sign is an error and does not take the next argument in its place. A number with
    // trailing letters is refused, and so is one too large for 64 bits.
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
        // Although "x" is waiting on standard input, nothing is listed: wrong usage stops the
        // program before it prints a token.
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, "exprlex-dump: " + row.message + "\nTry 'exprlex-dump --help'.\n");
    }

    // After "--" every argument is an input, even one that looks like an option.
    const auto dashed = dump({"--", "--json"});
    // The status 2 comes from the missing file here, not from the option.
    EXPECT_EQ(dashed.status, 2);
    EXPECT_EQ(dashed.err, "exprlex-dump: cannot read '--json': No such file or directory\n");
}

// A large input with many lines: every token listed, positions still right at the end.
TEST_F(DumpTool, LargeInput) {
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        // Each line is 26 bytes long with its line feed and holds nine tokens, the last of them
        // the closing bracket at column 25.
        text += "alpha + 12 * (beta - 'x')\n";
    }
    const auto r = dump({"--json", file("big.ex", text)});
    EXPECT_EQ(r.status, 0);
    const auto out = lines(r.out);
    // Nine tokens for each line, and the summary.
    ASSERT_EQ(out.size(), 200000u * 9 + 1);
    // The last token is the line before the summary. Its offset is the size less 2, as only the
    // line feed follows it.
    EXPECT_EQ(out[out.size() - 2], "{\"kind\":41,\"name\":\")\",\"text\":\")\",\"offset\":" +
                                       std::to_string(text.size() - 2) +
                                       ",\"line\":200000,\"column\":25}");
}

// With -k every token of the text is listed and every error gets its own
// diagnostic, in order; the status says that there were errors.
TEST_F(DumpTool, KeepGoingReportsEveryError) {
    // The error token at the dollar sign shows two characters, and the listing goes on with the
    // symbol at column 5. In "1..2" the malformed number takes "1.", and the scan picks up again
    // at the second dot, so ".2" is a number of its own. The three errors are of three different
    // kinds.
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
    // Eight tokens and the summary.
    EXPECT_EQ(lines(json.out).size(), 9u);
    // The error count appears in the summary only with -k. The end offset 23 is the size of the
    // text: 6, 11 and 6 bytes for its lines.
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
    // Each line is four bytes long and gives a symbol and an error token, so the text has 100
    // bytes, 50 tokens and 25 errors.
    for (int i = 0; i < 25; ++i) {
        text += "a $\n";
    }
    const std::string path = file("many.ex", text);
    const std::string one = ": error: unrecognised character\na $\n  ^\n";
    // The limits lie on both sides of the 25 errors. With none given 20 are shown and 5 counted,
    // 24 leaves one and needs the singular, and 25 fits exactly, so there is no closing line. A
    // limit of 0 means no limit.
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
        // The row's options come before -k here, so the limit must work whatever the order.
        args.insert(args.end(), {"-k", path});
        const auto r = dump(args);
        EXPECT_EQ(r.status, 1);
        // The limit applies to the diagnostics alone, so all 50 tokens are still listed.
        EXPECT_EQ(lines(r.out).size(), 50u);
        std::string want;
        for (std::size_t i = 0; i < row.diagnostics; ++i) {
            // Error i stands on line i + 1, always at column 3.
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
    // A cut never falls inside a character, and the caret counts characters.
    std::string accents;
    for (int i = 0; i < 1000; ++i) {
        accents += "\xc3\xa9";
    }
    std::string shown_accents = "...";
    for (int i = 0; i < 254; ++i) {
        shown_accents += "\xc3\xa9";
    }
    EXPECT_EQ(dump({"-"}, "'" + accents + "'  $").err,
              "<stdin>:1:2005: error: unrecognised character\n" + shown_accents + "'  $\n" +
                  std::string(3 + 254 + 3, ' ') + "^\n");
    const std::string whole(1000, 'c');
    EXPECT_EQ(dump({"-"}, whole + " $").err, "<stdin>:1:1002: error: unrecognised character\n" +
                                                 whole + " $\n" + std::string(1001, ' ') + "^\n");
}

}  // namespace
}  // namespace dump_test
