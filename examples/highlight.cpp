// highlight: writes a text with ANSI colours by token family.
//
//     highlight [--no-color] [FILE...]   (standard input when no file is named, or for -)
//
// Operators, symbols, numbers, strings and errors each get a colour, comments
// are dimmed and blanks are left as they are. Every byte of the text is
// written once and unchanged: without the colour sequences the output is the
// input, byte for byte. Errors are shown in place and the scan goes on after
// each. --no-color, or a non-empty NO_COLOR in the environment, turns colours
// off, and the output is then the input itself; colours are not turned off by
// themselves when the output is no terminal. Exit status: 0, or 2 when an
// input could not be read or the output could not be written.
#include <exprlex/exprlex.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using exprlex::token_kind;

const char reset[] = "\x1b[0m";
const char comment_colour[] = "\x1b[2m";  // dim

// The colour of a token's family, as on the playground page.
const char* colour_of(token_kind kind) {
    if (exprlex::is_failure(kind)) {
        return "\x1b[1;37;41m";  // errors: bold white on red
    }
    switch (kind) {
        case token_kind::number: return "\x1b[35m";  // magenta
        case token_kind::symbol: return "\x1b[34m";  // blue
        case token_kind::string: return "\x1b[32m";  // green
        default: return "\x1b[1;33m";                // operators: bold yellow
    }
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

    // The bytes between two tokens, which are blanks and comments only.
    void write_gap(std::string_view gap) {
        std::size_t i = 0;
        while (i < gap.size()) {
            std::size_t end = i;
            if (exprlex::chars::is_blank(gap[i])) {
                while (end < gap.size() && exprlex::chars::is_blank(gap[end])) {
                    ++end;
                }
                write(gap.substr(i, end - i), nullptr);
            } else {
                end = comment_end(gap, i);
                write(gap.substr(i, end - i), comment_colour);
            }
            i = end;
        }
    }

  private:
    // Where the comment at i ends: before the line feed of a line comment,
    // after the "*/" of a block comment, or at the end of the gap.
    static std::size_t comment_end(std::string_view gap, std::size_t i) {
        const bool block = gap.compare(i, 2, "/*") == 0;
        const std::size_t close = block ? gap.find("*/", i + 2) : gap.find('\n', i);
        if (close == std::string_view::npos) {
            return gap.size();
        }
        return block ? close + 2 : close;
    }

    bool colour_;
};

// Writes one text: each token over exactly the bytes it was scanned from.
void highlight(std::string_view text, writer& out) {
    std::size_t done = 0;
    for (const exprlex::token_view& t : exprlex::scanner(text)) {
        out.write_gap(text.substr(done, t.source_begin() - done));
        out.write(text.substr(t.source_begin(), t.source_end() - t.source_begin()),
                  colour_of(t.kind));
        done = t.source_end();
    }
    out.write_gap(text.substr(done));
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

}  // namespace

int main(int argc, char** argv) {
    const char* no_color = std::getenv("NO_COLOR");
    bool colour = no_color == nullptr || no_color[0] == '\0';
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-color") {
            colour = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "usage: highlight [--no-color] [FILE...]\n");
            return 2;
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) {
        inputs.push_back("-");
    }
    writer out(colour);
    int status = 0;
    std::string text;
    for (const std::string& input : inputs) {
        text.clear();
        if (!read_input(input, text)) {
            std::fprintf(stderr, "highlight: cannot read '%s': %s\n", input.c_str(),
                         std::strerror(errno));
            status = 2;
            continue;
        }
        highlight(text, out);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "highlight: cannot write: %s\n", std::strerror(errno));
        return 2;
    }
    return status;
}
