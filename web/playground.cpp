// The playground's bridge to the library: lexes the page's bytes and words
// tokens and diagnostics with exprlex-dump's own rendering code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dump/render.hpp"
#include "exprlex/exprlex.hpp"

namespace {

// Name the diagnostics give the page's text, as exprlex-dump gives a file's.
const char input_name[] = "input";

// Numbers the page reads per token, in this order.
enum field : std::size_t { f_kind, f_offset, f_begin, f_end, f_line, f_column, field_count };

struct session {
    std::string text;
    exprlex::tokenizer lexer;
    bool ok = true;
    std::vector<std::int32_t> index;
    std::vector<std::uint32_t> errors;
    std::string scratch;
};

session& state() {
    static session s;
    return s;
}

const std::deque<exprlex::token>& tokens() {
    return state().lexer.tokens();
}

// The JSON line exprlex-dump --json writes for a token.
void append_json_token(std::string& out, const exprlex::token& t, exprlex::position pos) {
    out += "{\"kind\":";
    out += std::to_string(static_cast<int>(t.kind));
    out += ",\"name\":\"";
    dump::append_json_string(out, exprlex::kind_name(t.kind));
    out += "\",\"text\":\"";
    dump::append_json_string(out, t.text);
    out += "\",\"offset\":";
    out += std::to_string(t.offset);
    out += ",\"line\":";
    out += std::to_string(pos.line);
    out += ",\"column\":";
    out += std::to_string(pos.column);
    out += "}\n";
}

// Where a string's raw form ends: after its closing quote, or at the end of the text.
std::size_t string_end(const std::string& text, std::size_t body) {
    std::size_t i = body;
    while (i < text.size() && text[i] != '\'') {
        i += text[i] == '\\' ? 2 : 1;
    }
    return i < text.size() ? i + 1 : text.size();
}

// The bytes of the text a token covers: for a string, its raw form with the quotes.
void raw_span(const std::string& text, const exprlex::token& t, std::size_t& begin,
              std::size_t& end) {
    begin = t.offset;
    end = t.offset + t.text.size();
    if (t.kind == exprlex::token_kind::string) {
        begin = t.offset - 1;
        end = string_end(text, t.offset);
    } else if (t.kind == exprlex::token_kind::string_error && t.text != "'") {
        begin = t.offset - 1;
        end = text.size();
    }
}

std::int32_t narrow(std::size_t n) {
    return static_cast<std::int32_t>(n);
}

}  // namespace

extern "C" {

// The buffer the page writes its text into, size bytes long.
char* playground_text_buffer(std::size_t size) {
    session& s = state();
    s.text.assign(size, '\0');
    return s.text.data();
}

// Lexes the text in the buffer; returns the number of tokens. keep_going
// asks for every error instead of stopping at the first.
std::size_t playground_lex(int keep_going) {
    (void)keep_going;
    session& s = state();
    s.ok = s.lexer.tokenize(s.text);
    s.index.clear();
    s.errors.clear();
    s.index.reserve(tokens().size() * field_count);
    dump::line_tracker lines(s.text);
    std::size_t previous_end = 0;
    for (const exprlex::token& t : tokens()) {
        const exprlex::position pos = lines.advance_to(t.offset);
        std::size_t begin = 0;
        std::size_t end = 0;
        raw_span(s.text, t, begin, end);
        // Spans never overlap, nor leave the text.
        begin = std::min(std::max(begin, previous_end), s.text.size());
        end = std::min(std::max(end, begin), s.text.size());
        previous_end = end;
        if (t.is_failure()) {
            s.errors.push_back(static_cast<std::uint32_t>(s.index.size() / field_count));
        }
        s.index.insert(s.index.end(),
                       {static_cast<std::int32_t>(t.kind), narrow(t.offset), narrow(begin),
                        narrow(end), narrow(pos.line), narrow(pos.column)});
    }
    return tokens().size();
}

// Per token: kind, offset, first and past-last byte covered, line, column.
const std::int32_t* playground_index() {
    return state().index.data();
}

int playground_ok() {
    return state().ok ? 1 : 0;
}

std::size_t playground_end_offset() {
    return state().lexer.end_token().offset;
}

std::size_t playground_error_count() {
    return state().errors.size();
}

// The token index of the i-th error.
std::size_t playground_error_token(std::size_t i) {
    return i < state().errors.size() ? state().errors[i] : 0;
}

// The last string a function below made, and its size.
const char* playground_string() {
    return state().scratch.c_str();
}
std::size_t playground_string_size() {
    return state().scratch.size();
}

// The JSON line of token i, as exprlex-dump --json writes it.
std::size_t playground_token_json(std::size_t i) {
    session& s = state();
    s.scratch.clear();
    if (i >= tokens().size()) {
        return 0;
    }
    const std::int32_t* f = &s.index[i * field_count];
    append_json_token(s.scratch, tokens()[i],
                      exprlex::position{static_cast<std::size_t>(f[f_line]),
                                        static_cast<std::size_t>(f[f_column])});
    return s.scratch.size();
}

// The text of token i, as exprlex-dump lists it.
std::size_t playground_token_listing(std::size_t i) {
    session& s = state();
    s.scratch.clear();
    if (i < tokens().size()) {
        dump::append_escaped(s.scratch, tokens()[i].text);
    }
    return s.scratch.size();
}

// The diagnostic exprlex-dump writes for the i-th error.
std::size_t playground_diagnostic(std::size_t i) {
    session& s = state();
    s.scratch.clear();
    if (i < s.errors.size()) {
        s.scratch = dump::diagnostic(input_name, s.text, tokens()[s.errors[i]]);
    }
    return s.scratch.size();
}

// The closing line exprlex-dump --json writes for the text.
std::size_t playground_summary_json() {
    session& s = state();
    s.scratch = "{\"input\":\"";
    dump::append_json_string(s.scratch, input_name);
    s.scratch += s.ok ? "\",\"ok\":true" : "\",\"ok\":false";
    s.scratch += ",\"end_offset\":" + std::to_string(playground_end_offset()) + "}\n";
    return s.scratch.size();
}

}  // extern "C"
