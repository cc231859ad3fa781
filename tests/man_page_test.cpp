#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <set>
#include <string>

#include "run_process.hpp"

using test_support::read_file;

namespace man_page_test {
namespace {

// The dash counts as a word character so that the one inside "no-dash" is not taken for the start
// of an option. The cast is needed because isalnum is undefined for negative char values.
bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Every word of text that is written like an option: -k, --keep-going, and
// "--" standing alone.
std::set<std::string> options_in(const std::string& text) {
    std::set<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && is_word_char(text[i - 1]))) {
            continue;
        }
        // Index of the first character after one dash or two.
        const std::size_t name = i + 1 < text.size() && text[i + 1] == '-' ? i + 2 : i + 1;
        // With "[--]", i is 1 and name is 3, the bracket. Moving i there skips only a character
        // that cannot start an option.
        if (name == i + 2 && (name == text.size() || !is_word_char(text[name]))) {
            out.insert("--");
            i = name;
            continue;
        }
        if (name >= text.size() || !is_letter(text[name])) {
            continue;
        }
        std::size_t end = name;
        // An underscore ends the name although is_word_char accepts it; so does the "=" of
        // "--max-errors=".
        while (end < text.size() && text[end] != '_' && is_word_char(text[end])) {
            ++end;
        }
        out.insert(text.substr(i, end - i));
        i = end;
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
    // Searching from begin + 1 keeps the OPTIONS heading from matching as its own end. In the last
    // section, npos as the count takes the rest of the page.
    const std::size_t end = roff.find("\n.SH ", begin + 1);
    const std::string section = roff.substr(begin, end == std::string::npos ? end : end - begin);
    std::string out;
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i] != '\\' || i + 1 == section.size()) {
            out += section[i];
            continue;
        }
        const char e = section[++i];
        if (e == '-') {
            out += '-';
        } else if (e == 'f' && i + 1 < section.size()) {
            // \fB, \f(XX or \f[NAME]
            const char f = section[i + 1];
            // Leaves i on the last character of the escape, since the loop then steps past it: one
            // beyond the f for \fB, three for \f(XX.
            i += f == '(' ? 3 : f == '[' ? section.find(']', i) - i : 1;
        } else if (e != '&' && e != '%') {
            out += '\\';
            out += e;
        }
    }
    return out;
}

TEST(ManPage, OptionsAreFoundInRoffWhole) {
    // --version stands after the next .SH and must not be found, and neither "no-dash" nor the
    // lone dash may count as an option.
    const std::string page = options_section(
        "x\n.SH OPTIONS\n.TP\n.BR \\-k \", \" \\-\\-keep\\-going\n.B \\-\\-json\\fR\n"
        ".BI \\-\\-max\\-errors= n\n.B \\-\\-\nno-dash - here\n.SH EXIT STATUS\n\\-\\-version\n");
    EXPECT_EQ(options_in(page),
              (std::set<std::string>{"-k", "--keep-going", "--json", "--max-errors", "--"}));
    EXPECT_EQ(options_in("usage: tool [-k] [--] [FILE...]\n  --  the rest\n"),
              (std::set<std::string>{"-k", "--"}));
}

// --help and the OPTIONS section of the page name the same options.
TEST(ManPage, ListsTheOptionsOfHelpAndNoOther) {
    const auto help = test_support::run_process(EXPRLEX_DUMP, {"--help"});
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> listed = options_in(help.out);
    // The help names these; finding none would make the check below vacuous.
    for (const char* known :
         {"--json", "-k", "--max-errors", "--columns", "-h", "--help", "--version", "--"}) {
        EXPECT_EQ(listed.count(known), 1u) << known;
    }
    const std::set<std::string> described =
        options_in(options_section(read_file(EXPRLEX_MAN_PAGE)));
    for (const std::string& option : listed) {
        EXPECT_EQ(described.count(option), 1u) << option << " is in --help but not in the page";
    }
    for (const std::string& option : described) {
        EXPECT_EQ(listed.count(option), 1u) << option << " is in the page but not in --help";
    }
}

}  // namespace
}  // namespace man_page_test
