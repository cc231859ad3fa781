// The scanner on each path this machine can take, side by side in one
// process: on every corpus, rounds alternate between the paths (in turn, then
// in reverse), and each path's fastest round counts. Prints the MB/s of each
// path and each path's throughput as a multiple of the plain path's.
//
//   bench_paths [SIZE [ROUNDS]]   the corpora at about SIZE bytes (1 MiB), ROUNDS rounds (11)
//   bench_paths --long [SIZE [ROUNDS]]   one string, name or comment of SIZE bytes, then operators
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "exprlex/exprlex.hpp"

namespace {

using exprlex::detail::scan_path;

struct path_name {
    scan_path path;
    const char* name;
};

const path_name all_paths[] = {{scan_path::plain, "plain"},
                               {scan_path::blocks, "blocks"},
                               {scan_path::sse2, "sse2"},
                               {scan_path::avx2, "avx2"}};

std::size_t sink = 0;

// Seconds to scan text on path, reading each token's kind, offset and size.
double scan_once(const std::string& text, scan_path path) {
    const auto start = std::chrono::steady_clock::now();
    exprlex::scanner scanner(text, path);
    exprlex::token_view t;
    std::size_t sum = 0;
    while (scanner.next(t)) {
        sum += static_cast<std::size_t>(t.kind) + t.offset + t.text.size();
    }
    sink += sum;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A long token of the named kind, then a line of short ones.
std::string long_token(const std::string& kind, std::size_t size) {
    const std::string body(size, kind == "name" ? 'a' : 'x');
    std::string text = kind == "string"         ? "'" + body + "'"
                       : kind == "name"         ? body
                       : kind == "line_comment" ? "#" + body + "\n"
                                                : "/*" + body + "*/";
    for (int i = 0; i < 32; ++i) {
        text += " + " + std::to_string(i);
    }
    return text + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const bool long_tokens = argc > 1 && std::strcmp(argv[1], "--long") == 0;
    const int first_arg = long_tokens ? 2 : 1;
    const std::size_t size =
        argc > first_arg ? std::strtoull(argv[first_arg], nullptr, 10) : std::size_t{1} << 20;
    const int rounds = argc > first_arg + 1 ? std::atoi(argv[first_arg + 1]) : 11;
    if (size == 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_paths [--long] [SIZE [ROUNDS]]\n");
        return 2;
    }
    std::vector<path_name> paths;
    for (const path_name& p : all_paths) {
        if (exprlex::detail::path_supported(p.path)) {
            paths.push_back(p);
        }
    }
    const std::vector<std::string> names =
        long_tokens ? std::vector<std::string>{"string", "name", "line_comment", "block_comment"}
                    : bench::corpus_names();

    std::printf("MB/s of each path, the fastest of %d rounds, and as a multiple of plain's\n",
                rounds);
    std::printf("%-13s", "corpus");
    for (const path_name& p : paths) {
        std::printf(" %9s", p.name);
    }
    for (std::size_t i = 1; i < paths.size(); ++i) {
        std::printf(" %9s", (std::string("x ") + paths[i].name).c_str());
    }
    std::printf("\n");
    for (const std::string& name : names) {
        const std::string text =
            long_tokens ? long_token(name, size) : bench::make_corpus(name, size);
        // Enough scans in a round for it to last some milliseconds.
        const int scans =
            static_cast<int>(std::max<std::size_t>(1, (std::size_t{8} << 20) / text.size()));
        std::vector<double> best(paths.size(), 1e30);
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t k = 0; k < paths.size(); ++k) {
                const std::size_t i = r % 2 == 0 ? k : paths.size() - 1 - k;
                double seconds = 0;
                for (int s = 0; s < scans; ++s) {
                    seconds += scan_once(text, paths[i].path);
                }
                best[i] = std::min(best[i], seconds / scans);
            }
        }
        std::printf("%-13s", name.c_str());
        for (const double seconds : best) {
            std::printf(" %9.1f", static_cast<double>(text.size()) / seconds / 1e6);
        }
        for (std::size_t i = 1; i < paths.size(); ++i) {
            std::printf(" %9.2f", best[0] / best[i]);
        }
        std::printf("\n");
    }
    return sink == 1 ? 1 : 0;
}
