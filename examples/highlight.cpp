// highlight: writes a text with ANSI colours by token family.
//
//     highlight [--color=WHEN] [--no-color] [--] [FILE...]
//         (standard input when no file is named, or for -)
//
// Operators, symbols, numbers, strings and errors each get a colour, comments
// are dimmed and blanks are left as they are. Every byte of the text is
// written once and unchanged: without the colour sequences the output is the
// input, byte for byte. Errors are shown in place and the scan goes on after
// each. Colours are on only when standard output is a terminal and NO_COLOR
// is unset or empty, unless --color=always asks for them in any case;
// --color=never, or --no-color, turns them off. A closed pipe ends the
// program silently, as it ends cat. Exit status: 0, or 2 for a usage error,
// an input that could not be read or an output that could not be written.
#include <exprlex/exprlex.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using exprlex::token_kind;

const char reset[] = "\x1b[0m";
const char comment_colour[] = "\x1b[2m";  // dim

const char usage[] =
    "usage: highlight [--color=WHEN] [--no-color] [--] [FILE...]\n"
    "\n"
    "Writes each FILE, or standard input when no FILE is named or FILE is '-',\n"
    "with ANSI colours by token family.\n"
    "\n"
    "  --color=WHEN  'always', 'never', or 'auto' (the default): colours only\n"
    "                when standard output is a terminal and NO_COLOR is unset\n"
    "                or empty\n"
    "  --no-color    the same as --color=never\n"
    "  -h, --help    show this help and exit\n"
    "  --            take every later argument as a FILE\n";

// The colour of a token's family, as on the playground page; none for blanks.
const char* colour_of(token_kind kind) {
    const std::string_view family = exprlex::kind_family(kind);
    if (family == "blank") {
        return nullptr;
    }
    if (family == "comment") {
        return comment_colour;
    }
    if (family == "error") {
        return "\x1b[1;37;41m";  // bold white on red
    }
    if (family == "number") {
        return "\x1b[35m";  // magenta
    }
    if (family == "symbol") {
        return "\x1b[34m";  // blue
    }
    if (family == "string") {
        return "\x1b[32m";  // green
    }
    return "\x1b[1;33m";  // operators: bold yellow
}

// Standard output, with colours or without.
class writer {
  public:
    explicit writer(bool colour) : colour_(colour) {}

    // Writes bytes as they are, in colour when colours are on.
    void write(std::string_view bytes, const char* colour) {
        if (bytes.empty()) {
            return;
        }
        if (colour_ && colour != nullptr) {
            std::fputs(colour, stdout);
        }
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        if (colour_ && colour != nullptr) {
            std::fputs(reset, stdout);
        }
    }

  private:
    bool colour_;
};

// Writes one text: each token over exactly the bytes it was scanned from,
// comments and blanks among them, which together hold every byte once.
void highlight(std::string_view text, writer& out) {
    for (const exprlex::token_view& t :
         exprlex::scanner(text, exprlex::scan_options::comments_and_blanks)) {
        out.write(text.substr(t.source_begin(), t.source_end() - t.source_begin()),
                  colour_of(t.kind));
    }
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

// True when standard output is a terminal, where colours are wanted by default.
bool output_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

// Reports a usage error in the words every exprlex tool uses; the exit status.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "highlight: %s\nTry 'highlight --help'.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);  // even when the parent ignored it
#endif
    std::string when = "auto";
    bool options_done = false;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--no-color") {
            when = "never";
        } else if (arg == "--color" || arg.rfind("--color=", 0) == 0) {
            if (arg == "--color" && i + 1 == argc) {
                return usage_error("option '--color' needs an argument");
            }
            when = arg == "--color" ? argv[++i] : arg.substr(8);
            if (when != "always" && when != "never" && when != "auto") {
                return usage_error("invalid argument '" + when + "' for '--color'");
            }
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
    const char* no_color = std::getenv("NO_COLOR");
    const bool colour = when == "always" || (when == "auto" && output_is_terminal() &&
                                             (no_color == nullptr || no_color[0] == '\0'));
    writer out(colour);
    int status = 0;
    std::string text;
    for (const std::string& input : inputs) {
        text.clear();
        if (!read_input(input, text)) {
            const std::string shown = input == "-" ? "standard input" : "'" + input + "'";
            std::fprintf(stderr, "highlight: cannot read %s: %s\n", shown.c_str(),
                         std::strerror(errno));
            status = 2;
            continue;
        }
        highlight(text, out);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "highlight: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 2;
    }
    return status;
}
