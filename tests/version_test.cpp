#include <gtest/gtest.h>

#include <string>

#include "exprlex/version.hpp"
#include "run_process.hpp"

using test_support::read_file;

namespace version_test {
namespace {

// What follows the first marker in text, up to the next stop character; empty
// when the marker is missing.
std::string after(const std::string& text, const std::string& marker, char stop) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t begin = at + marker.size();
    // Without a stop character, find gives npos and the count stays huge, so substr takes the rest
    // of the text.
    return text.substr(begin, text.find(stop, begin) - begin);
}

TEST(Version, NumbersMakeTheString) {
    EXPECT_EQ(std::to_string(EXPRLEX_VERSION_MAJOR) + "." + std::to_string(EXPRLEX_VERSION_MINOR) +
                  "." + std::to_string(EXPRLEX_VERSION_PATCH),
              EXPRLEX_VERSION_STRING);
}

// The header, the program, the package files and the single header all give one version.
TEST(Version, EveryPlaceGivesTheSameVersion) {
    const std::string single = read_file(EXPRLEX_SINGLE_HEADER);
    const auto define = [&single](const std::string& name) {
        // The newline ties the match to a line's start, and the space after the name rules out
        // longer names.
        std::string value = after(single, "\n#define " + name + " ", '\n');
        // The size check comes first because front and back need a non-empty string, and a lone
        // quote is not a pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    };
#ifdef EXPRLEX_DUMP
    const std::string dump = test_support::run_process(EXPRLEX_DUMP, {"--version"}).out;
#endif
    // "exprlex-dump " is 13 characters and the newline one more: "exprlex-dump 1.2.3\n" has 19, so
    // substr(13, 5) leaves "1.2.3". Output of another shape is kept whole, so the failure shows
    // it.
    const struct {
        const char* where;
        std::string version;
    } rows[] = {
#ifdef EXPRLEX_DUMP
        {"exprlex-dump --version", dump.rfind("exprlex-dump ", 0) == 0 && dump.back() == '\n'
                                       ? dump.substr(13, dump.size() - 14)
                                       : dump},
#endif
#ifdef EXPRLEX_PC_FILE
        {"exprlexConfigVersion.cmake",
         after(read_file(EXPRLEX_PACKAGE_VERSION_FILE), "set(PACKAGE_VERSION \"", '"')},
        {"exprlex.pc", after(read_file(EXPRLEX_PC_FILE), "\nVersion: ", '\n')},
#endif
        {"the manual page's title line", after(read_file(EXPRLEX_MAN_PAGE), "\"exprlex ", '"')},
        {"the single header's string", define("EXPRLEX_VERSION_STRING")},
        {"the single header's numbers", define("EXPRLEX_VERSION_MAJOR") + "." +
                                            define("EXPRLEX_VERSION_MINOR") + "." +
                                            define("EXPRLEX_VERSION_PATCH")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        EXPECT_EQ(row.version, EXPRLEX_VERSION_STRING);
    }
}

}  // namespace
}  // namespace version_test
