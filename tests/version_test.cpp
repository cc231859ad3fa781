#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "exprlex/version.hpp"
#include "run_process.hpp"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The first group of pattern in text; empty when it does not match.
std::string first_match(const std::string& text, const char* pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

TEST(Version, NumbersMakeTheString) {
    EXPECT_EQ(std::to_string(EXPRLEX_VERSION_MAJOR) + "." + std::to_string(EXPRLEX_VERSION_MINOR) +
                  "." + std::to_string(EXPRLEX_VERSION_PATCH),
              EXPRLEX_VERSION_STRING);
}

// The header, the program, the package files and the single header all give one version.
TEST(Version, EveryPlaceGivesTheSameVersion) {
    const std::string single = read_file(EXPRLEX_SINGLE_HEADER);
    const auto define = [&single](const char* name) {
        return first_match(single, (std::string("#define ") + name + " \"?([0-9.]+)\"?\n").c_str());
    };
    const struct {
        const char* where;
        std::string version;
    } rows[] = {
        {"exprlex-dump --version",
         first_match(test_support::run_process(EXPRLEX_DUMP, {"--version"}).out,
                     "^exprlex-dump (\\S+)\n$")},
#ifdef EXPRLEX_PC_FILE
        {"exprlexConfigVersion.cmake", first_match(read_file(EXPRLEX_PACKAGE_VERSION_FILE),
                                                   "set\\(PACKAGE_VERSION \"([^\"]*)\"\\)")},
        {"exprlex.pc", first_match(read_file(EXPRLEX_PC_FILE), "\nVersion: (\\S+)\n")},
#endif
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
