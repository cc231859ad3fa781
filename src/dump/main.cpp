// exprlex-dump: shows the tokens exprlex makes of each input, one per line.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "render.hpp"

namespace {

const char usage[] =
    "usage: exprlex-dump [--json] [-k] [--max-errors N] [--comments] [--blanks]\n"
    "                    [--] [FILE...]\n"
    "       exprlex-dump --help | --version\n"
    "\n"
    "Tokenizes each FILE whole, or standard input when no FILE is named or\n"
    "FILE is '-', and writes one token per line: LINE:COL, the kind's name and\n"
    "the token's text, with \\n, \\r, \\t, \\\\ and \\xNN escapes.\n"
    "\n"
    "  --json            write JSON Lines: one object per token, then one per\n"
    "                    input with \"ok\" and \"end_offset\"\n"
    "  -k, --keep-going  list every token of the whole text and report every\n"
    "                    error, not only the first\n"
    "  --max-errors N    write at most N diagnostics per input (default 20),\n"
    "                    then one line that counts the rest; 0 for no limit\n"
    "  --comments        list each comment as a token of kind comment\n"
    "  --blanks          list each run of blanks as a token of kind blank; with\n"
    "                    --comments, the tokens hold every byte of the text\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "  --                take every later argument as a FILE\n"
    "\n"
    "A text that holds an error token gets a diagnostic on standard error.\n"
    "Exit status: 0 when every input was tokenized to its end, 1 when any held\n"
    "an error token, 2 for a usage error or an input that cannot be read.\n";

// Diagnostics written per input unless --max-errors says otherwise, as many
// as clang writes before it stops.
constexpr std::size_t default_max_errors = 20;

constexpr std::size_t flush_at = 1 << 20;

// Standard output, buffered; a failed write ends the program with status 2.
class output {
  public:
    std::string& buffer() { return buf_; }

    void maybe_flush() {
        if (buf_.size() >= flush_at) {
            flush();
        }
    }

    void flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), stdout) != buf_.size()) {
            fail();
        }
        buf_.clear();
        if (std::fflush(stdout) != 0) {
            fail();
        }
    }

  private:
    [[noreturn]] static void fail() {
        const int err = errno;
#ifdef SIGPIPE
        if (err == EPIPE) {
            // The reader has gone, as after `| head`: end silently, as by SIGPIPE,
            // even when it was blocked.
            std::signal(SIGPIPE, SIG_DFL);
            std::raise(SIGPIPE);
            std::_Exit(128 + SIGPIPE);
        }
#endif
        std::fprintf(stderr, "exprlex-dump: cannot write to standard output: %s\n",
                     err != 0 ? std::strerror(err) : "write error");
        std::exit(2);
    }

    std::string buf_;
};

// Reads a whole stream into text, once; false on a read error. When the
// size is known, as for a regular file, the text is read straight into place.
bool read_all(std::FILE* f, std::string& text, std::uintmax_t known_size = 0) {
    if (known_size > 0 && known_size < text.max_size()) {
        text.resize(static_cast<std::size_t>(known_size));
        text.resize(std::fread(text.data(), 1, text.size(), f));
        if (std::ferror(f) != 0) {
            return false;
        }
    }
    // The rest of a stream, or of a file that grew since it was measured.
    char chunk[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        text.append(chunk, n);
        if (n < sizeof chunk) {
            return std::ferror(f) == 0;
        }
    }
}

// Reads the named input; on failure, says why on standard error.
bool read_input(const std::string& name, std::string& text) {
    if (name == "-") {
        if (read_all(stdin, text)) {
            return true;
        }
        std::fprintf(stderr, "exprlex-dump: cannot read standard input: %s\n",
                     std::strerror(errno));
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
        std::fprintf(stderr, "exprlex-dump: cannot read '%s': %s\n", name.c_str(),
                     std::strerror(EISDIR));
        return false;
    }
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "exprlex-dump: cannot read '%s': %s\n", name.c_str(),
                     std::strerror(errno));
        return false;
    }
    const std::uintmax_t size =
        std::filesystem::is_regular_file(name, ec) ? std::filesystem::file_size(name, ec) : 0;
    const bool ok = read_all(f, text, ec ? 0 : size);
    const int err = errno;
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "exprlex-dump: cannot read '%s': %s\n", name.c_str(),
                     std::strerror(err));
    }
    return ok;
}

struct options {
    bool json = false;
    bool keep_going = false;
    bool several_inputs = false;
    std::size_t max_errors = default_max_errors;  // 0: no limit
    exprlex::scan_options scan = exprlex::scan_options::none;
};

// Lists the tokens of one text as they are scanned, up to the first error or,
// with keep_going, to the end, each error followed by its diagnostic until
// max_errors of them are written. Returns the number of error tokens.
std::size_t list(output& out, const std::string& name, std::string_view text, const options& opt) {
    if (!opt.json && opt.several_inputs) {
        out.buffer() += "==> " + name + " <==\n";
    }
    dump::line_tracker lines(text);
    exprlex::scanner scanner(text, opt.scan);
    exprlex::token_view view;
    // One token, reused, so that its text keeps its storage from token to token.
    exprlex::token t;
    std::size_t errors = 0;
    while (scanner.next(view)) {
        dump::assign_listed(t, view);
        const bool shown = view.is_failure() && (opt.max_errors == 0 || errors < opt.max_errors);
        // A diagnostic can point before its token's offset: place it first.
        const exprlex::position error_at =
            shown ? lines.advance_to(view.source_begin()) : exprlex::position{};
        const exprlex::position pos = lines.advance_to(t.offset);
        if (opt.json) {
            dump::append_json_token(out.buffer(), t, pos);
        } else {
            dump::append_text_token(out.buffer(), t, pos);
        }
        errors += view.is_failure() ? 1 : 0;
        if (!shown) {
            out.maybe_flush();
        } else {
            // Keep the diagnostic after the tokens it follows.
            out.flush();
            const std::string message = dump::diagnostic(name, text, t, error_at);
            std::fputs(message.c_str(), stderr);
        }
        if (view.is_failure() && !opt.keep_going) {
            break;
        }
    }
    if (opt.json) {
        dump::append_json_summary(out.buffer(), name, errors == 0, text.size(),
                                  opt.keep_going ? &errors : nullptr);
    }
    if (opt.max_errors != 0 && errors > opt.max_errors) {
        out.flush();
        const std::size_t hidden = errors - opt.max_errors;
        std::fprintf(stderr, "%s: %zu more error%s not shown; --max-errors 0 shows all\n",
                     name.c_str(), hidden, hidden == 1 ? "" : "s");
    }
    return errors;
}

// Reports a usage error the way every exprlex tool does.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "exprlex-dump: %s\nTry 'exprlex-dump --help'.\n", message.c_str());
    return 2;
}

// A count as --max-errors takes it: decimal digits only.
bool parse_count(const std::string& s, std::size_t& n) {
    const char* const end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, n);
    return !s.empty() && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed pipe ends the program silently, as it ends cat, even when the
    // parent ignored the signal.
    std::signal(SIGPIPE, SIG_DFL);
#endif
    options opt;
    bool options_done = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--json") {
            opt.json = true;
        } else if (arg == "--comments") {
            opt.scan = opt.scan | exprlex::scan_options::comments;
        } else if (arg == "--blanks") {
            opt.scan = opt.scan | exprlex::scan_options::blanks;
        } else if (arg == "-k" || arg == "--keep-going") {
            opt.keep_going = true;
        } else if (arg == "--max-errors" || arg.rfind("--max-errors=", 0) == 0) {
            const std::size_t equals = arg.find('=');
            if (equals == std::string::npos && i + 1 == argc) {
                return usage_error("option '" + arg + "' needs an argument");
            }
            const std::string value =
                equals != std::string::npos ? arg.substr(equals + 1) : argv[++i];
            if (!parse_count(value, opt.max_errors)) {
                return usage_error("invalid argument '" + value + "' for '--max-errors'");
            }
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        } else if (arg == "--version") {
            std::printf("exprlex-dump %s\n", EXPRLEX_VERSION_STRING);
            return std::fflush(stdout) == 0 ? 0 : 2;
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
    }
    if (inputs.empty()) {
        inputs.push_back("-");
    }
    opt.several_inputs = inputs.size() > 1;

    output out;
    int status = 0;
    for (const std::string& input : inputs) {
        std::string text;
        if (!read_input(input, text)) {
            status = 2;
            continue;
        }
        const std::size_t errors = list(out, input == "-" ? "<stdin>" : input, text, opt);
        if (errors != 0 && status == 0) {
            status = 1;
        }
    }
    out.flush();
    return status;
}
