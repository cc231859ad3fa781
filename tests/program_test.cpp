#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_process.hpp"

namespace program_test {
namespace {

// The program tokenizes its fixed text and is silent, whatever it is given.
TEST(Program, ExitsZeroAndWritesNothing) {
    const struct {
        std::vector<std::string> args;
        std::string input;
    } rows[] = {
        {{}, ""},
        {{"--help"}, ""},
        {{"a + b", "-x", ""}, "1 + 2\n"},
        {{}, std::string(100000, '$')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args.size());
        const auto res = test_support::run_process(EXPRLEX_PROGRAM, r.args, r.input);
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.out, "");
        EXPECT_EQ(res.err, "");
    }
}

}  // namespace
}  // namespace program_test
