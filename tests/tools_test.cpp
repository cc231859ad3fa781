// What every command-line tool of exprlex does alike, exprlex-dump and the
// examples: help on standard output, one wording for each failure, a silent
// end on a closed pipe; and the highlighter's choice of colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_process.hpp"

namespace fs = std::filesystem;
using test_support::output_to;
using test_support::process_options;
using test_support::run_process;

namespace tools_test {
namespace {

struct tool {
    std::string name;
    std::string path;
};

// The tools this build made.
std::vector<tool> tools() {
    std::vector<tool> out;
#ifdef EXPRLEX_DUMP
    out.push_back({"exprlex-dump", EXPRLEX_DUMP});
#endif
#ifdef EXPRLEX_EXAMPLE_CALCULATOR
    out.push_back({"calculator", EXPRLEX_EXAMPLE_CALCULATOR});
    out.push_back({"highlight", EXPRLEX_EXAMPLE_HIGHLIGHT});
    out.push_back({"stats", EXPRLEX_EXAMPLE_STATS});
#endif
    return out;
}

class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        if (tools().empty()) {
            GTEST_SKIP() << "neither the programs nor the examples are built";
        }
        dir_ = fs::temp_directory_path() /
               ("exprlex-tools-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    std::string file(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    fs::path dir_;
};

TEST_F(Tools, HelpGoesToStandardOutput) {
    for (const tool& t : tools()) {
        for (const char* option : {"--help", "-h"}) {
            SCOPED_TRACE(t.name + " " + option);
            const auto r = run_process(t.path, {option});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.rfind("usage: " + t.name + " ", 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// The same failure is worded the same by every tool, with its name in front.
TEST_F(Tools, OneWordingForOneFailure) {
    const std::string missing = (dir_ / "missing.ex").string();
    const struct {
        std::vector<std::string> args;
        output_to out;
        std::string message;
        bool stats_too;  // stats reads a directory as the files under it
    } rows[] = {
        {{"--frobnicate", "x"},
         output_to::pipe,
         "unknown option '--frobnicate'\nTry 'TOOL --help'.\n",
         true},
        {{"-x"}, output_to::pipe, "unknown option '-x'\nTry 'TOOL --help'.\n", true},
        {{missing},
         output_to::pipe,
         "cannot read '" + missing + "': No such file or directory\n",
         true},
        {{dir_.string()},
         output_to::pipe,
         "cannot read '" + dir_.string() + "': Is a directory\n",
         false},
        {{"-"}, output_to::closed, "cannot write to standard output: Bad file descriptor\n", true},
    };
    for (const tool& t : tools()) {
        for (const auto& row : rows) {
            if (t.name == "stats" && !row.stats_too) {
                continue;
            }
            SCOPED_TRACE(t.name + " " + row.args[0]);
            process_options options;
            options.input = "1\n";
            options.out = row.out;
            const auto r = run_process(t.path, row.args, options);
            EXPECT_EQ(r.status, 2);
            std::string want = t.name + ": " + row.message;
            const std::size_t at = want.find("TOOL");
            if (at != std::string::npos) {
                want.replace(at, 4, t.name);
            }
            EXPECT_EQ(r.err, want);
        }
    }
}

// A reader that goes away ends the tool at once and silently, by SIGPIPE as
// it ends cat, whether the tool started with the signal ignored or not.
TEST_F(Tools, ClosedPipeEndsTheToolSilently) {
    std::string text;
    while (text.size() < (2u << 20)) {
        text += "x := 1 + 2; x * 3\n";
    }
    const std::string big = file("big.ex", text);
    for (const tool& t : tools()) {
        // The table of counts is too short to fill a pipe: its reader must be gone first.
        const std::vector<output_to> ways =
            t.name == "stats"
                ? std::vector<output_to>{output_to::broken_pipe}
                : std::vector<output_to>{output_to::broken_pipe, output_to::first_line};
        for (const output_to way : ways) {
            for (const bool ignored : {false, true}) {
                SCOPED_TRACE(t.name + (way == output_to::first_line ? " | head -1" : " | closed") +
                             (ignored ? ", SIGPIPE ignored" : ""));
                process_options options;
                options.out = way;
                options.sigpipe_ignored = ignored;
                const auto r = run_process(t.path, {big}, options);
                EXPECT_EQ(r.signal, SIGPIPE);
                EXPECT_EQ(r.err, "");
                if (way == output_to::first_line) {
                    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
                }
            }
        }
    }
}

#ifdef EXPRLEX_EXAMPLE_HIGHLIGHT
// Colours on a terminal unless NO_COLOR is set and not empty, never in a pipe,
// and as --color says whatever the output and the environment.
TEST_F(Tools, HighlightColoursOnlyATerminalUnlessTold) {
    const std::string plain = "a + 1";
    const struct {
        std::vector<std::string> args;
        output_to out;
        const char* no_color;  // nullptr: unset
        bool coloured;
    } rows[] = {
        {{}, output_to::terminal, nullptr, true},
        {{}, output_to::terminal, "", true},
        {{}, output_to::terminal, "1", false},
        {{}, output_to::pipe, nullptr, false},
        {{"--color=auto"}, output_to::terminal, nullptr, true},
        {{"--color=auto"}, output_to::pipe, nullptr, false},
        {{"--color=auto"}, output_to::terminal, "yes", false},
        {{"--color=always"}, output_to::pipe, nullptr, true},
        {{"--color", "always"}, output_to::pipe, "1", true},
        {{"--color=never"}, output_to::terminal, nullptr, false},
        {{"--no-color"}, output_to::terminal, nullptr, false},
        {{"--color=always", "--color=never"}, output_to::terminal, nullptr, false},
    };
    for (const auto& row : rows) {
        std::string trace = row.out == output_to::terminal ? "terminal" : "pipe";
        for (const std::string& a : row.args) {
            trace += " " + a;
        }
        SCOPED_TRACE(trace + (row.no_color ? std::string(" NO_COLOR=") + row.no_color : ""));
        process_options options;
        options.input = plain;
        options.out = row.out;
        options.env = {row.no_color ? std::string("NO_COLOR=") + row.no_color : "NO_COLOR"};
        const auto r = run_process(EXPRLEX_EXAMPLE_HIGHLIGHT, row.args, options);
        EXPECT_EQ(r.status, 0) << r.err;
        if (row.coloured) {
            EXPECT_EQ(r.out, "\x1b[34ma\x1b[0m \x1b[1;33m+\x1b[0m \x1b[35m1\x1b[0m");
        } else {
            EXPECT_EQ(r.out, plain);
        }
    }
    const auto missing = run_process(EXPRLEX_EXAMPLE_HIGHLIGHT, {"--color"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "highlight: option '--color' needs an argument\nTry 'highlight --help'.\n");
}
#endif

}  // namespace
}  // namespace tools_test
