// Runs a program as a user would: arguments, standard input, and both output
// streams captured separately.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct process_result {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs path with args, feeding input to its standard input. When close_stdout
// is set, the program starts with its standard output already closed.
process_result run_process(const std::string& path, const std::vector<std::string>& args,
                           const std::string& input = std::string(), bool close_stdout = false);

// The whole content of a file, empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace test_support
