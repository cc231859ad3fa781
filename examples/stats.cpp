// stats: counts the tokens and lines of texts.
//
//     stats [--] [FILE | DIRECTORY...]   (standard input when nothing is named, or for -)
//
// Writes a row for each text: its lines, its tokens, how many of them are
// operators, symbols, numbers, strings and errors, and its name. A directory
// stands for every regular file inside it, at any depth, in byte order of
// their paths. More than one text adds a total row; then come the tokens of
// all the texts by kind. A text's lines are its line feeds, plus one for a
// last line without a line feed. Each text is read into memory once and
// scanned by a scanner of its own; the counts take the same memory whatever
// the number of tokens. A closed pipe ends the program silently, as it ends
// cat. Exit status: 0, or 2 for a usage error, an input that could not be
// read or an output that could not be written.
#include <exprlex/exprlex.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using exprlex::token_kind;

const char usage[] =
    "usage: stats [--] [FILE | DIRECTORY...]\n"
    "\n"
    "Counts the lines and tokens of each FILE, of every regular file under each\n"
    "DIRECTORY, or of standard input when nothing is named or FILE is '-'.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --          take every later argument as a FILE or DIRECTORY\n";

// Every kind code the lexer gives is below the library's limit.
constexpr auto kind_codes = static_cast<std::size_t>(exprlex::kind_code_limit);

struct counts {
    std::uint64_t lines = 0;
    std::uint64_t tokens = 0;
    std::uint64_t operators = 0;
    std::uint64_t symbols = 0;
    std::uint64_t numbers = 0;
    std::uint64_t strings = 0;
    std::uint64_t errors = 0;
    std::array<std::uint64_t, kind_codes> by_kind{};

    void add(const counts& other) {
        lines += other.lines;
        tokens += other.tokens;
        operators += other.operators;
        symbols += other.symbols;
        numbers += other.numbers;
        strings += other.strings;
        errors += other.errors;
        for (std::size_t k = 0; k < kind_codes; ++k) {
            by_kind[k] += other.by_kind[k];
        }
    }
};

// One pass of a scanner over the text, and one count of its line feeds.
counts count(std::string_view text) {
    counts c;
    for (const exprlex::token_view& t : exprlex::scanner(text)) {
        ++c.tokens;
        const auto code = static_cast<std::size_t>(t.kind);
        if (code < kind_codes) {
            ++c.by_kind[code];
        }
        if (t.is_failure()) {
            ++c.errors;
        } else if (t.kind == token_kind::number) {
            ++c.numbers;
        } else if (t.kind == token_kind::symbol) {
            ++c.symbols;
        } else if (t.kind == token_kind::string) {
            ++c.strings;
        } else {
            ++c.operators;
        }
    }
    c.lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') {
        ++c.lines;
    }
    return c;
}

void print_row(const counts& c, const std::string& name) {
    std::printf(
        "%9llu %9llu %9llu %9llu %9llu %9llu %9llu  %s\n", static_cast<unsigned long long>(c.lines),
        static_cast<unsigned long long>(c.tokens), static_cast<unsigned long long>(c.operators),
        static_cast<unsigned long long>(c.symbols), static_cast<unsigned long long>(c.numbers),
        static_cast<unsigned long long>(c.strings), static_cast<unsigned long long>(c.errors),
        name.c_str());
}

// Reads a whole file, or standard input for "-"; false when it cannot.
bool read_input(const std::string& name, std::string& text) {
    std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    char chunk[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
    }
    const bool ok = std::ferror(f) == 0;
    const int error = errno;
    if (f != stdin) {
        std::fclose(f);
    }
    errno = error;
    return ok;
}

// The regular files under a directory, at any depth, in byte order of their paths.
std::vector<std::string> files_under(const std::string& directory) {
    std::vector<std::string> files;
    std::error_code ec;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator it(directory, options, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Reports a usage error in the words every exprlex tool uses; the exit status.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "stats: %s\nTry 'stats --help'.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);  // even when the parent ignored it
#endif
    bool options_done = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
    }
    if (inputs.empty()) {
        inputs.push_back("-");
    }
    // The header goes out with the first row, so that inputs none of which
    // could be read leave standard output empty beside their errors.
    bool header_written = false;
    const auto write_header = [&header_written] {
        if (!header_written) {
            std::printf("%9s %9s %9s %9s %9s %9s %9s  %s\n", "lines", "tokens", "operators",
                        "symbols", "numbers", "strings", "errors", "text");
            header_written = true;
        }
    };
    counts total;
    int texts = 0;
    int status = 0;
    std::string text;  // one buffer, reused for every text
    // Counts one text and writes its row.
    const auto count_one = [&](const std::string& name) {
        text.clear();
        if (!read_input(name, text)) {
            std::fflush(stdout);
            const std::string shown = name == "-" ? "standard input" : "'" + name + "'";
            std::fprintf(stderr, "stats: cannot read %s: %s\n", shown.c_str(),
                         std::strerror(errno));
            status = 2;
            return;
        }
        const counts c = count(text);
        write_header();
        print_row(c, name == "-" ? "<stdin>" : name);
        total.add(c);
        ++texts;
    };
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (input != "-" && std::filesystem::is_directory(input, ec)) {
            for (const std::string& file : files_under(input)) {
                count_one(file);
            }
        } else {
            count_one(input);
        }
    }
    if (texts > 1) {
        print_row(total, "total");
    }
    // Empty tables only for inputs that held no text, as an empty directory.
    if (texts > 0 || status == 0) {
        write_header();
        std::printf("\n%-14s %9s\n", "kind", "tokens");
        for (std::size_t code = 0; code < kind_codes; ++code) {
            if (total.by_kind[code] != 0) {
                std::printf("%-14s %9llu\n", exprlex::kind_name(static_cast<token_kind>(code)),
                            static_cast<unsigned long long>(total.by_kind[code]));
            }
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "stats: cannot write to standard output: %s\n", std::strerror(errno));
        return 2;
    }
    return status;
}
