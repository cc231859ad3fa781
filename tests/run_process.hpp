// Runs a program as a user would: arguments, standard input, and both output
// streams captured separately.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct process_result {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    int signal = 0;   // the signal that ended the process, or 0
    std::string out;
    std::string err;
};

// Where the program's standard output goes.
enum class output_to {
    pipe,         // a pipe, read to its end
    closed,       // nothing: the descriptor is closed when the program starts
    broken_pipe,  // a pipe whose reader is gone before the program starts
    first_line,   // a pipe whose reader keeps the first line and closes it, as `| head -1`
    terminal,     // a pseudo-terminal that passes bytes unchanged, read to its end
};

struct process_options {
    std::string input;
    output_to out = output_to::pipe;
    // The program starts with SIGPIPE ignored, as some parents leave it.
    bool sigpipe_ignored = false;
    // Changes to the environment: NAME=VALUE sets NAME, NAME alone removes it.
    std::vector<std::string> env;
};

process_result run_process(const std::string& path, const std::vector<std::string>& args,
                           const process_options& options);

// Runs path with args, feeding input to its standard input.
inline process_result run_process(const std::string& path, const std::vector<std::string>& args,
                                  const std::string& input = std::string()) {
    process_options options;
    options.input = input;
    return run_process(path, args, options);
}

// The whole content of a file, empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace test_support
