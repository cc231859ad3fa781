// Writes one benchmark corpus to standard output, for measuring whole programs
// such as exprlex-dump on large texts. Usage: make_corpus NAME MIB
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "corpus.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus NAME MIB\n");
        return 2;
    }
    try {
        const std::string text =
            bench::make_corpus(argv[1], std::strtoul(argv[2], nullptr, 10) << 20);
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_corpus: %s\n", e.what());
        return 2;
    }
}
