#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "run_process.hpp"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every word of text that is written like an option: -k, --keep-going.
std::set<std::string> options_in(const std::string& text) {
    static const std::regex option("(^|[^A-Za-z0-9_-])(--?[A-Za-z][A-Za-z0-9-]*)");
    std::set<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
        out.insert((*it)[2].str());
    }
    return out;
}

// The OPTIONS section of a roff page as plain text: escaped minus signs as
// dashes, font changes and zero-width marks dropped.
std::string options_section(const std::string& roff) {
    const std::size_t begin = roff.find("\n.SH OPTIONS\n");
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::size_t end = roff.find("\n.SH ", begin + 1);
    const std::string section = roff.substr(begin, end == std::string::npos ? end : end - begin);
    static const std::regex markup(R"(\\f(\[[^\]]*\]|\(..|.)|\\&|\\%)");
    return std::regex_replace(std::regex_replace(section, std::regex(R"(\\-)"), "-"), markup, "");
}

TEST(ManPage, OptionsAreFoundInRoffWhole) {
    const std::string page = options_section(
        "x\n.SH OPTIONS\n.TP\n.BR \\-k \", \" \\-\\-keep\\-going\n.B \\-\\-json\\fR\n"
        ".SH EXIT STATUS\n\\-\\-version\n");
    EXPECT_EQ(options_in(page), (std::set<std::string>{"-k", "--keep-going", "--json"}));
}

// Every option --help shows is described in the OPTIONS section of the page.
TEST(ManPage, DescribesEveryOptionOfHelp) {
    const auto help = test_support::run_process(EXPRLEX_DUMP, {"--help"});
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> listed = options_in(help.out);
    // The help names these; finding none would make the check below vacuous.
    for (const char* known : {"--json", "--help", "--version"}) {
        EXPECT_EQ(listed.count(known), 1u) << known;
    }
    const std::set<std::string> described =
        options_in(options_section(read_file(EXPRLEX_MAN_PAGE)));
    for (const std::string& option : listed) {
        EXPECT_EQ(described.count(option), 1u) << option << " is in --help but not in the page";
    }
}

}  // namespace
