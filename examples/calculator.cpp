// calculator: evaluates statements and prints the value of each expression.
//
//     calculator [--] [FILE...]   (standard input when no file is named, or for -)
//
// A statement is `name := expression` or an expression; a ';' or a line feed
// ends it. An expression prints its value on a line of its own, an assignment
// prints nothing, and variables live on from file to file. Operators, from the
// loosest to the tightest:
//
//     < <= > >= = == <> !=    comparisons, 1 or 0, left to right
//     + -                     left to right
//     * / %                   left to right; % keeps the sign of the left side
//     -x                      unary minus
//     ^                       power, right to left: 2^3^2 is 512, -2^2 is -4
//
// with numbers, names, parentheses, sqrt(x), min(x, ...) and max(x, ...).
// Values print in the shortest form that reads back as the same double.
// Errors: a number token that is no number ('.', '1e+'), one that a double
// cannot hold (1e999, 1e-400), a division by zero, an unknown name, a result
// that is infinite or not a number, and nesting deeper than 256 levels.
//
// The first error of a statement is reported as NAME:LINE:COL: error: MESSAGE
// with the source line and a caret, as exprlex-dump does, and the calculator
// goes on with the next statement. A closed pipe ends the program silently,
// as it ends cat. Exit status: 0 when every statement was fine, 1 when any
// had an error, 2 for a usage error, an input that could not be read or an
// output that could not be written.
#include <exprlex/exprlex.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using exprlex::operator_kind;
using exprlex::token_kind;
using exprlex::token_view;

const char usage[] =
    "usage: calculator [--] [FILE...]\n"
    "\n"
    "Evaluates the statements of each FILE, or of standard input when no FILE\n"
    "is named or FILE is '-', and prints the value of each expression.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --          take every later argument as a FILE\n";

// Deeper nesting of parentheses, unary minus or powers is an error, so that
// no text can exhaust the stack.
constexpr int max_depth = 256;

// An error in a statement: where it points and what it says.
struct failure {
    std::size_t offset;
    std::string message;
};

// A token and whether a line feed lies between it and the token before it.
struct lexeme {
    token_view token;
    bool present = false;
    bool after_line_break = false;
};

// The scanner's tokens with two of lookahead, each marked when a line feed
// (in blanks or comments) comes before it.
class token_stream {
  public:
    explicit token_stream(std::string_view text) : text_(text), scanner_(text) {
        fill(ahead_[0]);
        fill(ahead_[1]);
    }

    const lexeme& peek(int i = 0) const { return ahead_[i]; }

    token_view take() {
        const token_view t = ahead_[0].token;
        last_end_ = t.source_end();
        ahead_[0] = ahead_[1];
        fill(ahead_[1]);
        return t;
    }

    // Where the last token taken ends: an error at the end of a line points here.
    std::size_t last_end() const { return last_end_; }

    // The next token opens a statement, whatever came before it.
    void begin_statement() { ahead_[0].after_line_break = false; }

  private:
    void fill(lexeme& l) {
        l.present = scanner_.next(l.token);
        const std::size_t begin = l.present ? l.token.source_begin() : text_.size();
        l.after_line_break =
            text_.substr(gap_begin_, begin - gap_begin_).find('\n') != std::string_view::npos;
        gap_begin_ = l.present ? l.token.source_end() : text_.size();
    }

    std::string_view text_;
    exprlex::scanner scanner_;
    lexeme ahead_[2];
    std::size_t gap_begin_ = 0;
    std::size_t last_end_ = 0;
};

// The shortest text that reads back as v, and never "-0".
std::string format_value(double v) {
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, v + 0.0);
    return std::string(digits, r.ptr);
}

// A token as an error message names it.
std::string describe(const token_view& t) {
    if (t.kind == token_kind::string) {
        return "string";
    }
    const std::string_view shown = t.text.substr(0, 32);
    return "'" + std::string(shown) + (shown.size() < t.text.size() ? "...'" : "'");
}

// The bytes of the character that text begins with, as a source line shows
// it: a well-formed UTF-8 character but a C1 control, else one byte.
std::size_t character_at(std::string_view text) {
    const std::size_t n = exprlex::utf8_sequence_length(text);
    const bool c1 = n == 2 && static_cast<unsigned char>(text[0]) == 0xc2 &&
                    static_cast<unsigned char>(text[1]) < 0xa0;
    return n > 1 && !c1 ? n : 1;
}

// A piece of a source line as exprlex-dump shows it: tabs and UTF-8
// characters kept, \r, \\ and \xNN for the other bytes that are no
// printable ASCII.
void append_shown(std::string& out, std::string_view piece) {
    const auto u = static_cast<unsigned char>(piece[0]);
    if (piece.size() > 1 || piece[0] == '\t' || (u >= 32 && u < 127 && piece[0] != '\\')) {
        out += piece;
    } else if (piece[0] == '\\') {
        out += "\\\\";
    } else if (piece[0] == '\r') {
        out += "\\r";
    } else {
        const char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[u >> 4];
        out += hex[u & 15];
    }
}

// NAME:LINE:COL: error: MESSAGE, the source line and a caret under the column.
void report(const std::string& name, const exprlex::line_index& lines, const failure& f) {
    const exprlex::position at = lines.locate(f.offset);
    const std::string_view line = lines.line(at.line);
    const std::size_t column = at.column - 1;
    // A very long line is shown only around the caret, as exprlex-dump does.
    std::size_t from = 0;
    std::size_t to = line.size();
    if (line.size() > 1024) {
        from = column > 512 ? column - 512 : 0;
        to = std::min(line.size(), column + 512);
        // Begin at a character, not inside one.
        for (int k = 0;
             k < 3 && from > 0 && (static_cast<unsigned char>(line[from]) & 0xc0) == 0x80; ++k) {
            ++from;
        }
    }
    std::string source = from > 0 ? "..." : "";
    std::string caret(source.size(), ' ');
    // The caret counts a column for each character before it; exprlex-dump
    // gives East Asian wide characters two.
    for (std::size_t i = from; i < to;) {
        const std::size_t n = std::min(character_at(line.substr(i)), line.size() - i);
        const std::size_t before = source.size();
        append_shown(source, line.substr(i, n));
        if (i + n <= column) {
            caret.append(n > 1 ? 1 : source.size() - before, line[i] == '\t' ? '\t' : ' ');
        }
        i += n;
    }
    if (to < line.size()) {
        source += "...";
    }
    std::fflush(stdout);  // keeps values and errors in order on a terminal
    std::fprintf(stderr, "%s:%zu:%zu: error: %s\n%s\n%s^\n", name.c_str(), at.line, at.column,
                 f.message.c_str(), source.c_str(), caret.c_str());
}

// One more level of nesting while it lives, however its scope is left.
struct depth_guard {
    explicit depth_guard(int& depth) : depth_(depth) { ++depth_; }
    ~depth_guard() { --depth_; }
    depth_guard(const depth_guard&) = delete;
    depth_guard& operator=(const depth_guard&) = delete;
    int& depth_;
};

// A recursive-descent parser that evaluates as it goes, one statement at a time.
class parser {
  public:
    parser(token_stream& in, std::map<std::string, double>& variables)
        : in_(&in), variables_(variables) {}

    // name := expression, or an expression whose value is printed.
    void statement() {
        const lexeme& first = in_->peek(0);
        const lexeme& second = in_->peek(1);
        if (is_name(first) && second.present && !second.after_line_break &&
            second.token.kind == token_kind::assign) {
            const token_view target = in_->take();
            in_->take();
            if (is_function(target.text)) {
                throw failure{target.offset,
                              "cannot assign to function '" + std::string(target.text) + "'"};
            }
            const double value = expression();
            expect_statement_end();
            variables_[std::string(target.text)] = value;
            return;
        }
        const double value = expression();
        expect_statement_end();
        std::printf("%s\n", format_value(value).c_str());
    }

    // Takes what is left of a statement that failed, errors and all.
    void skip_statement() {
        while (!at_statement_end()) {
            in_->take();
        }
    }

  private:
    double expression() { return comparison(); }

    double comparison() {
        double left = sum();
        for (;;) {
            const token_kind k = next_kind();
            if (k != token_kind::less && k != token_kind::less_equal && k != token_kind::greater &&
                k != token_kind::greater_equal && k != token_kind::equal &&
                k != token_kind::not_equal) {
                return left;
            }
            in_->take();
            const double right = sum();
            left = compare(k, left, right) ? 1 : 0;
        }
    }

    double sum() {
        double left = product();
        for (;;) {
            const token_kind k = next_kind();
            if (k != operator_kind('+') && k != operator_kind('-')) {
                return left;
            }
            const token_view op = in_->take();
            const double right = product();
            left = checked(op, k == operator_kind('+') ? left + right : left - right);
        }
    }

    double product() {
        double left = unary();
        for (;;) {
            const token_kind k = next_kind();
            if (k != operator_kind('*') && k != operator_kind('/') && k != operator_kind('%')) {
                return left;
            }
            const token_view op = in_->take();
            const double right = unary();
            if (k != operator_kind('*') && right == 0) {
                throw failure{op.offset, "division by zero"};
            }
            left = checked(op, k == operator_kind('*')   ? left * right
                               : k == operator_kind('/') ? left / right
                                                         : std::fmod(left, right));
        }
    }

    // Every level of nesting passes through here, so the depth is counted here.
    double unary() {
        if (depth_ == max_depth) {
            throw failure{where(), "expression nested too deeply"};
        }
        const depth_guard nested(depth_);
        if (next_kind() == operator_kind('-')) {
            in_->take();
            return -unary();
        }
        return power();
    }

    double power() {
        const double base = primary();
        if (next_kind() != operator_kind('^')) {
            return base;
        }
        const token_view op = in_->take();
        const double exponent = unary();
        return checked(op, std::pow(base, exponent));
    }

    double primary() {
        const token_kind k = next_kind();
        if (k == token_kind::number) {
            return number(in_->take());
        }
        if (k == token_kind::symbol && is_name(in_->peek())) {
            const token_view name = in_->take();
            if (is_function(name.text)) {
                return call(name);
            }
            if (next_kind() == operator_kind('(')) {
                throw failure{name.offset, "unknown function '" + std::string(name.text) + "'"};
            }
            const auto found = variables_.find(std::string(name.text));
            if (found == variables_.end()) {
                throw failure{name.offset, "unknown name '" + std::string(name.text) + "'"};
            }
            return found->second;
        }
        if (k == operator_kind('(')) {
            in_->take();
            const double value = expression();
            expect(operator_kind(')'), "expected ')'");
            return value;
        }
        throw failure{where(), "expected an expression"};
    }

    // sqrt(x), min(x, ...) or max(x, ...), the name already taken.
    double call(const token_view& name) {
        expect(operator_kind('('), "expected '(' after '" + std::string(name.text) + "'");
        double result = expression();
        int count = 1;
        while (next_kind() == operator_kind(',')) {
            in_->take();
            const double value = expression();
            result = name.text == "min" ? std::fmin(result, value) : std::fmax(result, value);
            ++count;
        }
        expect(operator_kind(')'), "expected ',' or ')'");
        if (name.text == "sqrt") {
            if (count != 1) {
                throw failure{name.offset, "sqrt takes one argument"};
            }
            if (result < 0) {
                throw failure{name.offset, "square root of a negative number"};
            }
            return std::sqrt(result);
        }
        return result;
    }

    // The value of a number token; the lexer's number tokens include forms
    // such as "." and "1e+" that are no number.
    static double number(const token_view& t) {
        double value = 0;
        const char* const end = t.text.data() + t.text.size();
        const auto r = std::from_chars(t.text.data(), end, value);
        if (r.ec == std::errc::result_out_of_range) {
            throw failure{t.offset, "number out of range"};
        }
        if (r.ec != std::errc() || r.ptr != end) {
            throw failure{t.offset, "malformed number"};
        }
        return value;
    }

    static bool compare(token_kind k, double a, double b) {
        switch (k) {
            case token_kind::less: return a < b;
            case token_kind::less_equal: return a <= b;
            case token_kind::greater: return a > b;
            case token_kind::greater_equal: return a >= b;
            case token_kind::equal: return a == b;
            default: return a != b;
        }
    }

    // A result that is no finite number is an error at its operator.
    static double checked(const token_view& op, double value) {
        if (std::isnan(value)) {
            throw failure{op.offset, "result is not a real number"};
        }
        if (std::isinf(value)) {
            throw failure{op.offset, "result out of range"};
        }
        return value;
    }

    static bool is_function(std::string_view name) {
        return name == "sqrt" || name == "min" || name == "max";
    }

    // A symbol that is a name: '&' and '|' are symbols too, but no names.
    static bool is_name(const lexeme& l) {
        return l.present && l.token.kind == token_kind::symbol &&
               exprlex::chars::is_alpha(l.token.text[0]);
    }

    bool at_statement_end() const {
        const lexeme& l = in_->peek();
        return !l.present || l.after_line_break || l.token.kind == operator_kind(';');
    }

    // The kind of the next token of the statement; none at its end. A lexical
    // error is reported when the parser reaches it.
    token_kind next_kind() const {
        if (at_statement_end()) {
            return token_kind::none;
        }
        const token_view& t = in_->peek().token;
        if (t.is_failure()) {
            throw failure{t.source_begin(), exprlex::error_message(t.kind)};
        }
        return t.kind;
    }

    // Where an error about the next token points: at it, or just after the
    // statement's last token when the statement ends with a line.
    std::size_t where() const {
        const lexeme& l = in_->peek();
        return l.present && !l.after_line_break ? l.token.source_begin() : in_->last_end();
    }

    void expect(token_kind k, const std::string& message) {
        if (next_kind() != k) {
            throw failure{where(), message};
        }
        in_->take();
    }

    void expect_statement_end() {
        if (next_kind() != token_kind::none) {
            throw failure{where(), "unexpected " + describe(in_->peek().token)};
        }
    }

    token_stream* in_;
    std::map<std::string, double>& variables_;
    int depth_ = 0;
};

// Runs every statement of one text; returns the number that failed.
int run(const std::string& name, std::string_view text, std::map<std::string, double>& variables) {
    const exprlex::line_index lines(text);
    token_stream in(text);
    parser p(in, variables);
    int failures = 0;
    while (in.peek().present) {
        if (in.peek().token.kind != operator_kind(';')) {
            in.begin_statement();
            try {
                p.statement();
            } catch (const failure& f) {
                ++failures;
                report(name, lines, f);
                p.skip_statement();
            }
        }
        // The ';' that ends the statement, or an empty one.
        if (in.peek().present && in.peek().token.kind == operator_kind(';')) {
            in.take();
        }
    }
    return failures;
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

// Reports a usage error in the words every exprlex tool uses; the exit status.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "calculator: %s\nTry 'calculator --help'.\n", message.c_str());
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
    std::map<std::string, double> variables;
    int status = 0;
    for (const std::string& input : inputs) {
        std::string text;
        if (!read_input(input, text)) {
            const std::string shown = input == "-" ? "standard input" : "'" + input + "'";
            std::fprintf(stderr, "calculator: cannot read %s: %s\n", shown.c_str(),
                         std::strerror(errno));
            status = 2;
            continue;
        }
        if (run(input == "-" ? "<stdin>" : input, text, variables) > 0 && status == 0) {
            status = 1;
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "calculator: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 2;
    }
    return status;
}
