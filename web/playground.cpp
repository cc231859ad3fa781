// The playground's bridge to the library; everything is worded by exprlex-dump's rendering code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dump/render.hpp"
#include "exprlex/exprlex.hpp"

namespace {

// The name diagnostics give the page's text, as exprlex-dump gives a file's.
const char input_name[] = "input";

// Numbers the page reads per token, in this order.
enum field : std::size_t { f_kind, f_offset, f_begin, f_end, f_line, f_column, field_count };

// An error token and where its diagnostic points.
struct error_entry {
    std::size_t token;
    exprlex::position at;
};

struct session {
    std::string text;
    bool keep_going = false;
    std::vector<exprlex::token_view> views;
    std::vector<std::int32_t> index;
    std::vector<error_entry> errors;
    std::string scratch;
};

session& state() {
    static session s;
    return s;
}

// The bytes a token stands for: a string with its quotes, an error's one unclaimed character.
void raw_span(const exprlex::token_view& v, std::size_t& begin, std::size_t& end) {
    begin = v.offset;
    end = v.offset + v.text.size();
    switch (v.kind) {
        case exprlex::token_kind::string:
            begin = v.offset - 1;
            end += 1;
            break;
        case exprlex::token_kind::string_error:
            if (v.text != "'") {
                begin = v.offset - 1;
            }
            break;
        case exprlex::token_kind::error: end = v.offset + 1; break;
        default: break;
    }
}

std::int32_t narrow(std::size_t n) {
    return static_cast<std::int32_t>(n);
}

// The owned token of a view, as exprlex-dump lists it; valid until the next call.
const exprlex::token& owned(const exprlex::token_view& v) {
    static exprlex::token t;
    dump::assign_listed(t, v);
    return t;
}

const exprlex::token& token_at(std::size_t i) {
    return owned(state().views[i]);
}

}  // namespace

extern "C" {

// The buffer the page writes its text into, size bytes long.
char* playground_text_buffer(std::size_t size) {
    session& s = state();
    s.views.clear();
    s.index.clear();
    s.errors.clear();
    s.text.assign(size, '\0');
    return s.text.data();
}

// Scans the buffer up to its first error, or to its end as -k does; returns the token count.
std::size_t playground_lex(int keep_going) {
    session& s = state();
    s.keep_going = keep_going != 0;
    s.views.clear();
    s.index.clear();
    s.errors.clear();
    dump::line_tracker lines(s.text);
    exprlex::scanner scanner(s.text);
    exprlex::token_view v;
    std::size_t previous_end = 0;
    while (scanner.next(v)) {
        // A diagnostic can point before its token's offset: place it first.
        const bool failed = exprlex::is_failure(v.kind);
        const exprlex::position error_at =
            failed ? lines.advance_to(dump::error_offset(owned(v))) : exprlex::position{};
        const exprlex::position pos = lines.advance_to(v.offset);
        std::size_t begin = 0;
        std::size_t end = 0;
        raw_span(v, begin, end);
        // Spans never overlap, nor leave the text.
        begin = std::min(std::max(begin, previous_end), s.text.size());
        end = std::min(std::max(end, begin), s.text.size());
        previous_end = end;
        if (failed) {
            s.errors.push_back(error_entry{s.views.size(), error_at});
        }
        s.views.push_back(v);
        s.index.insert(s.index.end(),
                       {static_cast<std::int32_t>(v.kind), narrow(v.offset), narrow(begin),
                        narrow(end), narrow(pos.line), narrow(pos.column)});
        if (failed && !s.keep_going) {
            break;
        }
    }
    return s.views.size();
}

// Per token: kind, offset, first and past-last byte it stands for, line, column.
const std::int32_t* playground_index() {
    return state().index.data();
}

std::size_t playground_error_count() {
    return state().errors.size();
}

// The token index of the i-th error.
std::size_t playground_error_token(std::size_t i) {
    return i < state().errors.size() ? state().errors[i].token : 0;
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
    if (i < s.views.size()) {
        const std::int32_t* f = &s.index[i * field_count];
        dump::append_json_token(s.scratch, token_at(i),
                                exprlex::position{static_cast<std::size_t>(f[f_line]),
                                                  static_cast<std::size_t>(f[f_column])});
    }
    return s.scratch.size();
}

// The text of token i, as exprlex-dump lists it.
std::size_t playground_token_listing(std::size_t i) {
    session& s = state();
    s.scratch.clear();
    if (i < s.views.size()) {
        dump::append_escaped(s.scratch, token_at(i).text);
    }
    return s.scratch.size();
}

// The diagnostic exprlex-dump writes for the i-th error.
std::size_t playground_diagnostic(std::size_t i) {
    session& s = state();
    s.scratch.clear();
    if (i < s.errors.size()) {
        const error_entry& e = s.errors[i];
        s.scratch = dump::diagnostic(input_name, s.text, token_at(e.token), e.at);
    }
    return s.scratch.size();
}

// The closing line exprlex-dump --json writes for the text.
std::size_t playground_summary_json() {
    session& s = state();
    s.scratch.clear();
    const std::size_t errors = s.errors.size();
    dump::append_json_summary(s.scratch, input_name, errors == 0, s.text.size(),
                              s.keep_going ? &errors : nullptr);
    return s.scratch.size();
}

}  // extern "C"
