// Lexer throughput beside two floors measured in the same run (reading every
// byte once, and building the very same token list from a precomputed plan)
// and beside two re2c-generated peers for the same grammar.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corpus.hpp"
#include "exprlex/exprlex.hpp"
#include "peer_check.hpp"
#include "re2c_peers.hpp"

namespace {

const std::size_t sizes[] = {64u << 10, 1u << 20, 16u << 20, 64u << 20};

// What the build floor replays: each token's kind, offset and characters.
struct planned_token {
    exprlex::token_kind kind;
    std::size_t offset;
    const char* first;
    std::size_t length;
};

struct corpus_state {
    std::string text;
    std::size_t tokens = 0;
};

// The byte size of each corpus text generated so far, by "name/size".
std::map<std::string, std::size_t> corpus_bytes;

// One corpus text at a time is kept, so the large ones do not pile up. Each
// new one is first checked against both peers: a run that times a peer which
// gives other tokens would compare nothing.
const corpus_state& corpus(const std::string& name, std::size_t size) {
    static std::string held_name;
    static std::size_t held_size = 0;
    static corpus_state held;
    if (held_name != name || held_size != size) {
        held = corpus_state{};
        held.text = bench::make_corpus(name, size);
        if (!bench::peers_agree(held.text, name + "/" + std::to_string(size))) {
            std::exit(1);
        }
        exprlex::tokenizer lexer;
        lexer.tokenize(held.text);
        held.tokens = lexer.tokens().size();
        held_name = name;
        held_size = size;
        corpus_bytes[name + "/" + std::to_string(size)] = held.text.size();
    }
    return held;
}

// Texts scanned in turn, so that no branch predictor learns one text the way
// it does when a small one is scanned again and again; made and checked as
// the corpus is, and kept apart from it.
constexpr unsigned texts_in_turn = 4;
const std::vector<std::string>& turn_texts(const std::string& name, std::size_t size) {
    static std::string held_name;
    static std::size_t held_size = 0;
    static std::vector<std::string> held;
    if (held_name != name || held_size != size) {
        held.clear();
        for (unsigned variant = 0; variant < texts_in_turn; ++variant) {
            held.push_back(bench::make_corpus(name, size, variant));
            if (!bench::peers_agree(held.back(), name + "/" + std::to_string(size) + " variant " +
                                                     std::to_string(variant))) {
                std::exit(1);
            }
        }
        held_name = name;
        held_size = size;
    }
    return held;
}

void report(benchmark::State& state, const corpus_state& c) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(c.tokens),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void lex(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    exprlex::tokenizer lexer;
    // Each timed run clears the tokens of the one before, the first too: at
    // the largest sizes a repetition may be a single run.
    lexer.tokenize(c.text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lexer.tokenize(c.text));
        benchmark::ClobberMemory();
    }
    report(state, c);
}

// The streaming scanner as a user writes it: a next loop that reads each
// token's kind, offset and length.
template <class Scanner>
std::size_t sum_tokens(Scanner& scanner) {
    exprlex::token_view t;
    std::size_t sum = 0;
    while (scanner.next(t)) {
        sum += static_cast<std::size_t>(t.kind) + t.offset + t.text.size();
    }
    return sum;
}

std::size_t scan_text(const std::string& text) {
    exprlex::scanner scanner(text);
    return sum_tokens(scanner);
}

// The same with comments and runs of blanks as tokens too.
std::size_t scan_all_text(const std::string& text) {
    exprlex::scanner scanner(text, exprlex::scan_options::comments_and_blanks);
    return sum_tokens(scanner);
}

void scan(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_text(c.text));
    }
    report(state, c);
}

// The scanner with comments and runs of blanks as tokens; its tokens counter
// counts the language's tokens alone, as scan's does.
void scan_all(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_all_text(c.text));
    }
    report(state, c);
}

// One string, name or comment of about size bytes after a short start,
// which ends either in the text's last bytes or well before them: both
// should cost the same, as the one pass over it does not depend on where
// the text ends.
std::string long_token_text(const std::string& kind, std::size_t size, bool at_end) {
    std::string open = "'";
    std::string filler = "body text \\' x ";
    std::string close = "'";
    if (kind == "name") {
        open = "x";
        filler = "abcd_1234";
        close = "";
    } else if (kind == "line_comment") {
        open = "#";
        filler = "note on it ";
        close = "\n";
    } else if (kind == "block_comment") {
        open = "/*";
        filler = "remark ** ";
        close = "*/";
    }
    std::string text = "a + 1 " + open;
    while (text.size() < size) {
        text += filler;
    }
    text += close;
    if (!at_end) {
        for (int i = 0; i < 40; ++i) {
            text += " + 1";
        }
    }
    return text;
}

void scan_long_token(benchmark::State& state, const std::string& kind, std::size_t size,
                     bool at_end) {
    const std::string text = long_token_text(kind, size, at_end);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_text(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The re2c peer that builds the same token list, strings resolved.
void re2c_owned(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    std::deque<exprlex::token> tokens;
    // As for the tokenizer, each timed run clears the tokens of the one before.
    bench::re2c_tokenize(c.text, tokens);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::re2c_tokenize(c.text, tokens));
        benchmark::ClobberMemory();
    }
    report(state, c);
}

// The re2c peer that hands each token's kind, offset and length to a sink that adds them up.
std::size_t view_text(const std::string& text) {
    bench::place_sum sink;
    benchmark::DoNotOptimize(bench::re2c_places(text, sink));
    return sink.sum;
}

void re2c_view(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(view_text(c.text));
    }
    report(state, c);
}

// scan and re2c_view over the texts in turn; each run scans all of them.
void in_turn(benchmark::State& state, const std::string& name, std::size_t size,
             std::size_t (*scan_one)(const std::string&)) {
    const std::vector<std::string>& texts = turn_texts(name, size);
    std::size_t bytes = 0;
    for (const std::string& text : texts) {
        bytes += text.size();
    }
    for (auto _ : state) {
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(scan_one(text));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    corpus_bytes["in turn/" + name + "/" + std::to_string(size)] = bytes;
}

void scan_in_turn(benchmark::State& state, const std::string& name, std::size_t size) {
    in_turn(state, name, size, scan_text);
}

void re2c_view_in_turn(benchmark::State& state, const std::string& name, std::size_t size) {
    in_turn(state, name, size, view_text);
}

// One pass that touches every byte of the text.
void read_floor(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (unsigned char ch : c.text) {
            sum += ch;
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, c);
}

// The cost of the output alone: the same deque of tokens, built token for token.
void build_floor(benchmark::State& state, const std::string& name, std::size_t size) {
    const corpus_state& c = corpus(name, size);
    exprlex::tokenizer lexer;
    lexer.tokenize(c.text);
    // Cleaned string bodies no longer stand in the text; keep them aside.
    std::deque<std::string> cleaned;
    std::vector<planned_token> plan;
    plan.reserve(lexer.tokens().size());
    for (const exprlex::token& t : lexer.tokens()) {
        const char* first = c.text.data() + t.offset;
        if (c.text.compare(t.offset, t.text.size(), t.text) != 0) {
            cleaned.push_back(t.text);
            first = cleaned.back().data();
        }
        plan.push_back({t.kind, t.offset, first, t.text.size()});
    }
    lexer.reset();

    std::deque<exprlex::token> tokens;
    const auto build = [&] {
        tokens.clear();
        for (const planned_token& p : plan) {
            exprlex::token& t = tokens.emplace_back();
            t.kind = p.kind;
            t.text.assign(p.first, p.length);
            t.offset = p.offset;
        }
    };
    // Each timed run clears the tokens of the one before, the first too.
    build();
    for (auto _ : state) {
        build();
        benchmark::DoNotOptimize(tokens.back());
        benchmark::ClobberMemory();
    }
    report(state, c);
}

// Prints, after the usual table, the lexer's throughput as a fraction of each
// floor and of its re2c peer, and the scanner's (scan) as a fraction of the view peer.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [it, fresh] = best_.emplace(run.benchmark_name(), seconds);
            if (!fresh && seconds < it->second) {
                it->second = seconds;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nthroughput in MB/s (fastest run of each, same run; - where not run); of own, of "
            "build, of read:\ntokenize's throughput as a share of re2c_owned's, build_floor's, "
            "read_floor's; of view: scan's as a share of re2c_view's\n");
        std::printf("%-11s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "corpus", "size",
                    "tokenize", "re2c_own", "build", "read", "of own", "of build", "of read",
                    "scan", "re2c_view", "of view");
        for (const std::string& name : bench::corpus_names()) {
            for (std::size_t size : sizes) {
                const std::string suffix = "/" + name + "/" + std::to_string(size);
                const double lexer = find("tokenize" + suffix);
                const double owned = find("re2c_owned" + suffix);
                const double build = find("build_floor" + suffix);
                const double read = find("read_floor" + suffix);
                const double scanner = find("scan" + suffix);
                const double view = find("re2c_view" + suffix);
                if (lexer <= 0 && scanner <= 0 && owned <= 0 && view <= 0) {
                    continue;
                }
                const double mb =
                    static_cast<double>(corpus_bytes[name + "/" + std::to_string(size)]) / 1e6;
                std::printf("%-11s %9zu %s %s %s %s %s %s %s %s %s %s\n", name.c_str(), size,
                            rate(mb, lexer).c_str(), rate(mb, owned).c_str(),
                            rate(mb, build).c_str(), rate(mb, read).c_str(),
                            share(owned, lexer).c_str(), share(build, lexer).c_str(),
                            share(read, lexer).c_str(), rate(mb, scanner).c_str(),
                            rate(mb, view).c_str(), share(view, scanner).c_str());
            }
        }
        bool heading = false;
        for (const std::string& name : bench::corpus_names()) {
            for (std::size_t size : sizes) {
                const std::string suffix = "/" + name + "/" + std::to_string(size);
                const double without = find("scan" + suffix);
                const double with = find("scan_all" + suffix);
                if (without <= 0 || with <= 0) {
                    continue;
                }
                if (!heading) {
                    std::printf(
                        "\nscan_all (comments and blanks as tokens) beside scan:\n"
                        "%-11s %9s %9s %9s %9s\n",
                        "corpus", "size", "scan", "scan_all", "of scan");
                    heading = true;
                }
                const double mb =
                    static_cast<double>(corpus_bytes[name + "/" + std::to_string(size)]) / 1e6;
                std::printf("%-11s %9zu %s %s %s\n", name.c_str(), size, rate(mb, without).c_str(),
                            rate(mb, with).c_str(), share(without, with).c_str());
            }
        }
        heading = false;
        for (const std::string& name : bench::corpus_names()) {
            const std::string key = "/" + name + "/" + std::to_string(sizes[0]);
            const double scanner = find("scan_in_turn" + key);
            const double view = find("re2c_view_in_turn" + key);
            if (scanner <= 0 && view <= 0) {
                continue;
            }
            if (!heading) {
                std::printf(
                    "\n%u texts of each corpus at %zu bytes, scanned in turn:\n%-11s %9s %9s %9s\n",
                    texts_in_turn, sizes[0], "corpus", "scan", "re2c_view", "of view");
                heading = true;
            }
            const double mb = static_cast<double>(corpus_bytes["in turn" + key]) / 1e6;
            std::printf("%-11s %s %s %s\n", name.c_str(), rate(mb, scanner).c_str(),
                        rate(mb, view).c_str(), share(view, scanner).c_str());
        }
    }

  private:
    double find(const std::string& key) const {
        const auto it = best_.find(key);
        return it == best_.end() ? 0 : it->second;
    }
    // MB/s from the seconds per run, right-aligned in nine columns.
    static std::string rate(double mb, double seconds) {
        char cell[32];
        if (seconds <= 0) {
            std::snprintf(cell, sizeof cell, "%9s", "-");
        } else {
            std::snprintf(cell, sizeof cell, "%9.1f", mb / seconds);
        }
        return cell;
    }
    // The throughput of the one timed in seconds as a percentage of the other's.
    static std::string share(double other_seconds, double seconds) {
        char cell[32];
        if (seconds <= 0 || other_seconds <= 0) {
            std::snprintf(cell, sizeof cell, "%9s", "-");
        } else {
            std::snprintf(cell, sizeof cell, "%8.0f%%", 100 * other_seconds / seconds);
        }
        return cell;
    }
    std::map<std::string, double> best_;
};

// --check-peers: the peers against the lexer on every corpus at the two
// smaller sizes and on random short texts, without timing anything.
int check_peers() {
    for (const std::string& name : bench::corpus_names()) {
        for (std::size_t size : {sizes[0], sizes[1]}) {
            if (!bench::peers_agree(bench::make_corpus(name, size),
                                    name + "/" + std::to_string(size))) {
                return 1;
            }
        }
    }
    const std::size_t random_texts = 200000;
    if (!bench::peers_agree_on_random_texts(random_texts)) {
        return 1;
    }
    std::printf(
        "re2c_owned and re2c_view give the tokenizer's tokens, and re2c_view the scanner's, on "
        "%zu corpora and %zu random texts\n",
        2 * bench::corpus_names().size(), random_texts);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check-peers") == 0) {
        return check_peers();
    }
    for (const std::string& name : bench::corpus_names()) {
        for (std::size_t size : sizes) {
            const std::string suffix = "/" + name + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(("read_floor" + suffix).c_str(), read_floor, name, size);
            benchmark::RegisterBenchmark(("build_floor" + suffix).c_str(), build_floor, name, size);
            benchmark::RegisterBenchmark(("tokenize" + suffix).c_str(), lex, name, size);
            benchmark::RegisterBenchmark(("re2c_owned" + suffix).c_str(), re2c_owned, name, size);
            benchmark::RegisterBenchmark(("scan" + suffix).c_str(), scan, name, size);
            benchmark::RegisterBenchmark(("scan_all" + suffix).c_str(), scan_all, name, size);
            benchmark::RegisterBenchmark(("re2c_view" + suffix).c_str(), re2c_view, name, size);
        }
        // At the smallest size, the same text over and over is one a branch
        // predictor may learn: the scanner and the view peer over several too.
        const std::string suffix = "/" + name + "/" + std::to_string(sizes[0]);
        benchmark::RegisterBenchmark(("scan_in_turn" + suffix).c_str(), scan_in_turn, name,
                                     sizes[0]);
        benchmark::RegisterBenchmark(("re2c_view_in_turn" + suffix).c_str(), re2c_view_in_turn,
                                     name, sizes[0]);
    }
    for (const char* kind : {"string", "name", "line_comment", "block_comment"}) {
        for (std::size_t size : {sizes[0], sizes[1]}) {
            const std::string suffix = std::string("/") + kind + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(("scan_long_then_more" + suffix).c_str(), scan_long_token,
                                         kind, size, false);
            benchmark::RegisterBenchmark(("scan_long_at_end" + suffix).c_str(), scan_long_token,
                                         kind, size, true);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
