// Short texts, as formulas, rule conditions and queries are: many different
// texts of about 8 to 1024 bytes cut from the corpora at token ends, taken in
// turn so that no branch predictor learns one. Each is scanned with a fresh
// scanner beside the re2c view peer, and tokenized with one reused tokenizer
// beside the re2c owned peer with one reused list. The four run in rounds,
// in another order each round, and each keeps its fastest pass.
//
// Usage: bench_short [ROUNDS] [--path plain|blocks|sse2|avx2] [CORPUS...];
// --check only checks the peers against the lexer on every text.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "exprlex/exprlex.hpp"
#include "peer_check.hpp"
#include "re2c_peers.hpp"

namespace {

const std::size_t sizes[] = {8, 16, 32, 64, 128, 256, 1024};

// Texts of about size bytes, each from a token's start to the end of the
// last token that ends within size bytes of it, one after the other through
// the corpus; none shorter than half the size.
std::vector<std::string> cut(const std::string& corpus, std::size_t size, std::size_t count) {
    std::vector<std::size_t> begins;
    std::vector<std::size_t> ends;
    exprlex::scanner scanner(corpus);
    exprlex::token_view v;
    while (scanner.next(v)) {
        begins.push_back(v.source_begin());
        ends.push_back(v.source_end());
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < begins.size() && texts.size() < count;) {
        std::size_t j = i;
        while (j < begins.size() && ends[j] - begins[i] <= size) {
            ++j;
        }
        if (j == i) {
            ++i;
            continue;
        }
        if (ends[j - 1] - begins[i] >= size / 2) {
            texts.push_back(corpus.substr(begins[i], ends[j - 1] - begins[i]));
        }
        i = j;
    }
    return texts;
}

struct text_set {
    std::string corpus;
    std::size_t size;
    std::vector<std::string> texts;
    double mean_bytes = 0;
    double mean_tokens = 0;
};

// The four ways to lex a set of texts; each returns a sum the compiler must keep.
std::size_t scan_all(const std::vector<std::string>& texts) {
    std::size_t sum = 0;
    for (const std::string& text : texts) {
        exprlex::scanner scanner(text);
        exprlex::token_view t;
        while (scanner.next(t)) {
            sum += static_cast<std::size_t>(t.kind) + t.offset + t.text.size();
        }
    }
    return sum;
}

std::size_t view_all(const std::vector<std::string>& texts) {
    std::size_t sum = 0;
    for (const std::string& text : texts) {
        bench::place_sum sink;
        sum += bench::re2c_places(text, sink) ? 1 : 0;
        sum += sink.sum;
    }
    return sum;
}

std::size_t tokenize_all(const std::vector<std::string>& texts) {
    static exprlex::tokenizer lexer;
    std::size_t sum = 0;
    for (const std::string& text : texts) {
        sum += lexer.tokenize(text) ? 1 : 0;
        sum += lexer.tokens().size();
    }
    return sum;
}

std::size_t owned_all(const std::vector<std::string>& texts) {
    static std::deque<exprlex::token> tokens;
    std::size_t sum = 0;
    for (const std::string& text : texts) {
        sum += bench::re2c_tokenize(text, tokens) ? 1 : 0;
        sum += tokens.size();
    }
    return sum;
}

struct contender {
    const char* name;
    std::size_t (*run)(const std::vector<std::string>&);
};

const contender contenders[] = {{"scan", scan_all},
                                {"re2c_view", view_all},
                                {"tokenize", tokenize_all},
                                {"re2c_owned", owned_all}};
constexpr std::size_t contender_count = sizeof contenders / sizeof contenders[0];

volatile std::size_t sink_sum;

// Nanoseconds per text of one pass over the set, the fastest of enough
// passes to fill about 20 ms.
double time_pass(const contender& c, const text_set& set) {
    using clock = std::chrono::steady_clock;
    double best = 1e300;
    const auto until = clock::now() + std::chrono::milliseconds(20);
    do {
        const auto start = clock::now();
        sink_sum = sink_sum + c.run(set.texts);
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count();
        best = std::min(best, ns / static_cast<double>(set.texts.size()));
    } while (clock::now() < until);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    unsigned rounds = 5;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc) {
            const std::string path = argv[++i];
            const exprlex::detail::scan_path paths[] = {
                exprlex::detail::scan_path::plain, exprlex::detail::scan_path::blocks,
                exprlex::detail::scan_path::sse2, exprlex::detail::scan_path::avx2};
            const char* const path_names[] = {"plain", "blocks", "sse2", "avx2"};
            bool taken = false;
            for (std::size_t k = 0; k < 4; ++k) {
                if (path == path_names[k]) {
                    taken = exprlex::detail::set_scan_path(paths[k]);
                }
            }
            if (!taken) {
                std::fprintf(stderr, "bench_short: this machine cannot take the path '%s'\n",
                             path.c_str());
                return 2;
            }
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            rounds = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
        } else {
            names.emplace_back(argv[i]);
        }
    }
    if (names.empty()) {
        names = {"expr", "numbers"};
    }
    std::vector<text_set> sets;
    for (const std::string& name : names) {
        const std::string corpus = bench::make_corpus(name, 8u << 20, 1);
        for (std::size_t size : sizes) {
            text_set set{name, size,
                         cut(corpus, size, std::min<std::size_t>(4096, (1u << 20) / size))};
            std::size_t bytes = 0;
            std::size_t tokens = 0;
            exprlex::tokenizer lexer;
            for (const std::string& text : set.texts) {
                if (!bench::peers_agree(text, name + " text of " + std::to_string(size))) {
                    return 1;
                }
                lexer.tokenize(text);
                bytes += text.size();
                tokens += lexer.tokens().size();
            }
            set.mean_bytes = static_cast<double>(bytes) / static_cast<double>(set.texts.size());
            set.mean_tokens = static_cast<double>(tokens) / static_cast<double>(set.texts.size());
            sets.push_back(std::move(set));
        }
    }
    if (check) {
        std::printf("re2c_owned and re2c_view give the lexer's tokens on every short text\n");
        return 0;
    }
    std::vector<std::vector<double>> best(sets.size(), std::vector<double>(contender_count, 1e300));
    for (unsigned round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            for (std::size_t k = 0; k < contender_count; ++k) {
                const std::size_t c = (k + round) % contender_count;
                best[s][c] = std::min(best[s][c], time_pass(contenders[c], sets[s]));
            }
        }
    }
    std::printf(
        "%u rounds; ns per text, the fastest pass of each; of view: re2c_view's time over "
        "scan's; of owned: re2c_owned's time over tokenize's\n",
        rounds);
    std::printf("%-8s %6s %6s %7s %8s %9s %7s %8s %10s %8s\n", "corpus", "size", "bytes", "tokens",
                "scan", "re2c_view", "of view", "tokenize", "re2c_owned", "of owned");
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const text_set& set = sets[s];
        const std::vector<double>& b = best[s];
        std::printf("%-8s %6zu %6.1f %7.1f %8.1f %9.1f %7.2f %8.1f %10.1f %8.2f\n",
                    set.corpus.c_str(), set.size, set.mean_bytes, set.mean_tokens, b[0], b[1],
                    b[1] / b[0], b[2], b[3], b[3] / b[2]);
    }
    return 0;
}
