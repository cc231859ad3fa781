// exprlex-dump: shows the tokens exprlex makes of each input, one per line.
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "render.hpp"

namespace {

const char usage[] =
    "usage: exprlex-dump [--json] [FILE...]\n"
    "\n"
    "Tokenizes each FILE whole, or standard input when no FILE is named or\n"
    "FILE is '-', and writes one token per line: LINE:COL, the kind's name and\n"
    "the token's text, with \\n, \\r, \\t, \\\\ and \\xNN escapes.\n"
    "\n"
    "  --json     write JSON Lines: one object per token, then one per input\n"
    "             with \"ok\" and \"end_offset\"\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "A text that ends in an error token gets a diagnostic on standard error.\n"
    "Exit status: 0 when every input was tokenized to its end, 1 when any ended\n"
    "in an error token, 2 for a usage error or an input that cannot be read.\n";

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
        std::fprintf(stderr, "exprlex-dump: cannot write to standard output: %s\n",
                     err != 0 ? std::strerror(err) : "write error");
        std::exit(2);
    }

    std::string buf_;
};

// Reads a whole stream; false on a read error.
bool read_all(std::FILE* f, std::string& text) {
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
        text.append(chunk.data(), n);
        if (n < chunk.size()) {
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
        std::fprintf(stderr, "exprlex-dump: cannot read '%s': is a directory\n", name.c_str());
        return false;
    }
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "exprlex-dump: cannot read '%s': %s\n", name.c_str(),
                     std::strerror(errno));
        return false;
    }
    const bool ok = read_all(f, text);
    const int err = errno;
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "exprlex-dump: cannot read '%s': %s\n", name.c_str(),
                     std::strerror(err));
    }
    return ok;
}

void append_number(std::string& out, std::size_t n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

// Pads the field that starts at from with spaces to width, or one space.
void pad_to(std::string& out, std::size_t from, std::size_t width) {
    static const char spaces[] = "                ";
    const std::size_t used = out.size() - from;
    out.append(spaces, used < width ? width - used : 1);
}

// The names of the kinds, looked up once per code.
class kind_names {
  public:
    const std::string& operator()(exprlex::token_kind kind) {
        const auto code = static_cast<std::int32_t>(kind);
        if (code < 0 || code >= static_cast<std::int32_t>(cache_.size())) {
            other_ = exprlex::kind_name(kind);
            return other_;
        }
        std::string& name = cache_[static_cast<std::size_t>(code)];
        if (name.empty()) {
            name = exprlex::kind_name(kind);
        }
        return name;
    }

  private:
    std::array<std::string, 128> cache_;
    std::string other_;
};

void write_text(output& out, const std::string& text, const exprlex::tokenizer& lexer) {
    dump::line_tracker lines(text);
    kind_names names;
    for (const exprlex::token& t : lexer.tokens()) {
        const exprlex::position pos = lines.advance_to(t.offset);
        std::string& b = out.buffer();
        const std::size_t start = b.size();
        append_number(b, pos.line);
        b += ':';
        append_number(b, pos.column);
        pad_to(b, start, 10);
        const std::size_t kind_start = b.size();
        b += names(t.kind);
        pad_to(b, kind_start, 14);
        dump::append_escaped(b, t.text);
        b += '\n';
        out.maybe_flush();
    }
}

void write_json(output& out, const std::string& name, const std::string& text,
                const exprlex::tokenizer& lexer, bool ok) {
    dump::line_tracker lines(text);
    kind_names names;
    for (const exprlex::token& t : lexer.tokens()) {
        const exprlex::position pos = lines.advance_to(t.offset);
        std::string& b = out.buffer();
        b += "{\"kind\":";
        b += std::to_string(static_cast<int>(t.kind));
        b += ",\"name\":\"";
        dump::append_json_string(b, names(t.kind));
        b += "\",\"text\":\"";
        dump::append_json_string(b, t.text);
        b += "\",\"offset\":";
        append_number(b, t.offset);
        b += ",\"line\":";
        append_number(b, pos.line);
        b += ",\"column\":";
        append_number(b, pos.column);
        b += "}\n";
        out.maybe_flush();
    }
    std::string& b = out.buffer();
    b += "{\"input\":\"";
    dump::append_json_string(b, name);
    b += "\",\"ok\":";
    b += ok ? "true" : "false";
    b += ",\"end_offset\":";
    append_number(b, lexer.end_token().offset);
    b += "}\n";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed pipe is reported like any other failed write.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    bool json = false;
    bool options_done = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        } else if (arg == "--version") {
            std::printf("exprlex-dump %s\n", EXPRLEX_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 2;
        } else {
            std::fprintf(stderr, "exprlex-dump: unknown option '%s'\n", arg.c_str());
            std::fprintf(stderr, "Try 'exprlex-dump --help'.\n");
            return 2;
        }
    }
    if (inputs.empty()) {
        inputs.push_back("-");
    }

    output out;
    exprlex::tokenizer lexer;
    int status = 0;
    for (const std::string& input : inputs) {
        const std::string name = input == "-" ? "<stdin>" : input;
        std::string text;
        if (!read_input(input, text)) {
            status = 2;
            continue;
        }
        const bool ok = lexer.tokenize(text);
        if (json) {
            write_json(out, name, text, lexer, ok);
        } else {
            if (inputs.size() > 1) {
                out.buffer() += "==> " + name + " <==\n";
            }
            write_text(out, text, lexer);
        }
        if (!ok) {
            // Keep the diagnostic after the tokens it follows.
            out.flush();
            const std::string message = dump::diagnostic(name, text, lexer.tokens().back());
            std::fputs(message.c_str(), stderr);
            if (status == 0) {
                status = 1;
            }
        }
    }
    out.flush();
    return status;
}
