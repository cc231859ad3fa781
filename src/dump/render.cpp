/*
 * Turns tokens, summaries and errors into text by appending to a string the caller owns, so one
 * buffer can gather many lines. Text from the input passes through one escaping routine, which the
 * listing and the JSON form call with different hex prefixes and quote handling. Line and column
 * come from the caller, and line_tracker can supply them while offsets do not decrease. A
 * diagnostic needs the position of error_offset(t), since it works back from the column to the
 * start of the source line.
 */
#include "render.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace dump {

namespace {

const char hex_digits[] = "0123456789abcdef";

// A source line up to this many bytes is shown whole in a diagnostic; a
// longer one only this near the caret, so that a diagnostic stays small
// whatever the text.
constexpr std::size_t longest_shown_line = 1024;
constexpr std::size_t shown_around_caret = 512;

void append_hex_byte(std::string& out, unsigned char c) {
    out += hex_digits[c >> 4];
    out += hex_digits[c & 15];
}

// The escapes both forms share, and a hex escape with the given prefix for
// every other byte outside printable ASCII.
void append_with_escapes(std::string& out, std::string_view s, const char* hex_prefix,
                         bool escape_double_quote) {
    const char* p = s.data();
    const char* const end = p + s.size();
    // Each pass appends a plain run, possibly empty, then consumes exactly one byte that needs an
    // escape, so the loop always advances.
    while (p != end) {
        // Copy the run of characters that need no escape in one piece.
        const char* plain = p;
        while (p != end && static_cast<unsigned char>(*p) >= 32 &&
               static_cast<unsigned char>(*p) < 127 && *p != '\\' &&
               !(*p == '"' && escape_double_quote)) {
            ++p;
        }
        out.append(plain, static_cast<std::size_t>(p - plain));
        if (p == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default: out += hex_prefix; append_hex_byte(out, c);
        }
    }
}

void append_number(std::string& out, std::size_t n) {
    // A 64-bit value has at most 20 digits, so to_chars cannot run out of room and its error code
    // needs no check.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

// Pads the field that starts at from with spaces to width, or one space.
void pad_to(std::string& out, std::size_t from, std::size_t width) {
    static const char spaces[] = "                ";
    const std::size_t used = out.size() - from;
    // A full field still gets one space, which keeps it apart from the next. The count must stay
    // within the 16 spaces of the array; the widths passed here are 10 and 14.
    out.append(spaces, used < width ? width - used : 1);
}

// The name of a kind, with its length known, looked up once per code.
std::string_view name_of(exprlex::token_kind kind) {
    // Filled on the first call and shared afterwards. It holds views, not copies, so the names
    // must outlive it.
    static const std::array<std::string_view, 128> names = [] {
        std::array<std::string_view, 128> all;
        for (std::size_t code = 0; code < all.size(); ++code) {
            all[code] = exprlex::kind_name(static_cast<exprlex::token_kind>(code));
        }
        return all;
    }();
    const auto code = static_cast<std::int32_t>(kind);
    // The sign is tested before the cast, as a negative code would otherwise turn into a huge
    // index. Codes outside 0 to 127 are looked up afresh.
    return code >= 0 && static_cast<std::size_t>(code) < names.size()
               ? names[static_cast<std::size_t>(code)]
               : exprlex::kind_name(kind);
}

}  // namespace

void assign_listed(exprlex::token& t, const exprlex::token_view& v) {
    t.assign_view(v);
    if (v.kind == exprlex::token_kind::error) {
        t.text.assign(v.text.data(), v.text.size());
    }
}

void append_escaped(std::string& out, std::string_view s) {
    append_with_escapes(out, s, "\\x", false);
}

void append_json_string(std::string& out, std::string_view s) {
    append_with_escapes(out, s, "\\u00", true);
}

void append_text_token(std::string& out, const exprlex::token& t, exprlex::position pos) {
    // Padding is measured from here, not from the start of out, which may already hold earlier
    // lines. For 3:7 the field uses 3 characters and gets 7 spaces.
    const std::size_t start = out.size();
    append_number(out, pos.line);
    out += ':';
    append_number(out, pos.column);
    pad_to(out, start, 10);
    const std::size_t kind_start = out.size();
    out += name_of(t.kind);
    pad_to(out, kind_start, 14);
    append_escaped(out, t.text);
    out += '\n';
}

void append_json_token(std::string& out, const exprlex::token& t, exprlex::position pos) {
    out += "{\"kind\":";
    const auto code = static_cast<std::int32_t>(t.kind);
    // Enough for the longest 32-bit value, a minus sign and ten digits.
    char digits[16];
    out.append(digits, static_cast<std::size_t>(
                           std::to_chars(digits, digits + sizeof digits, code).ptr - digits));
    out += ",\"name\":\"";
    append_json_string(out, name_of(t.kind));
    out += "\",\"text\":\"";
    append_json_string(out, t.text);
    out += "\",\"offset\":";
    append_number(out, t.offset);
    out += ",\"line\":";
    append_number(out, pos.line);
    out += ",\"column\":";
    append_number(out, pos.column);
    out += "}\n";
}

void append_json_summary(std::string& out, std::string_view input, bool ok, std::size_t end_offset,
                         const std::size_t* errors) {
    out += "{\"input\":\"";
    append_json_string(out, input);
    out += "\",\"ok\":";
    out += ok ? "true" : "false";
    out += ",\"end_offset\":";
    append_number(out, end_offset);
    // The pointer separates a count that was not given from a count of zero: null omits the field,
    // while a pointer to 0 writes "errors":0.
    if (errors != nullptr) {
        out += ",\"errors\":";
        append_number(out, *errors);
    }
    out += "}\n";
}

exprlex::position line_tracker::advance_to(std::size_t offset) {
    offset = std::min(offset, text_.size());
    const char* base = text_.data();
    while (scanned_ < offset) {
        const void* lf = std::memchr(base + scanned_, '\n', offset - scanned_);
        if (lf == nullptr) {
            break;
        }
        scanned_ = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
        line_start_ = scanned_;
        ++line_;
    }
    // Records that the stretch without a line feed was searched too, so the next call resumes at
    // offset instead of scanning it again.
    scanned_ = std::max(scanned_, offset);
    return exprlex::position{line_, offset - line_start_ + 1};
}

std::size_t error_offset(const exprlex::token& t) {
    // An error token's text is its view's, so the view tells where its source begins.
    exprlex::token_view v;
    v.kind = t.kind;
    v.text = t.text;
    v.offset = t.offset;
    return v.source_begin();
}

std::string diagnostic(std::string_view name, std::string_view text, const exprlex::token& t,
                       exprlex::position pos) {
    // Clamped so that the length left for memchr below cannot wrap around.
    const std::size_t at = std::min(error_offset(t), text.size());
    std::string out(name);
    out += ':';
    append_number(out, pos.line);
    out += ':';
    append_number(out, pos.column);
    out += ": error: ";
    out += exprlex::error_message(t.kind);
    out += '\n';

    // The source line, written as the token dump writes text but with tabs
    // kept, and a caret under the first byte of the construct.
    std::size_t from = at - (pos.column - 1);
    // The search starts at the caret's byte. If that is the line feed or the end of the text, the
    // caret lands just past the shown line.
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    std::size_t to = lf == nullptr
                         ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    const bool cut = to - from > longest_shown_line;
    // Each side is cut on its own. In a 3000-byte line with the caret at byte 2000, bytes 1488 to
    // 2511 remain, with dots at both ends; with the caret at byte 100, only the tail is cut and
    // 612 bytes remain.
    const bool cut_before = cut && at - from > shown_around_caret;
    const bool cut_after = cut && to - at > shown_around_caret;
    if (cut_before) {
        from = at - shown_around_caret;
    }
    if (cut_after) {
        to = at + shown_around_caret;
    }
    std::string source = cut_before ? "..." : "";
    // Starts as wide as the leading dots, so that the caret line stays aligned with the source
    // line.
    std::string caret(source.size(), ' ');
    for (std::size_t i = from; i < to; ++i) {
        const std::size_t before = source.size();
        if (text[i] == '\t') {
            source += '\t';
        } else {
            append_escaped(source, text.substr(i, 1));
        }
        if (i < at) {
            // The caret line grows by the width just written: a byte shown as \x01 adds four
            // spaces. A tab is repeated as a tab, so both lines reach the same stop whatever the
            // terminal's tab width.
            caret.append(source.size() - before, text[i] == '\t' ? '\t' : ' ');
        }
    }
    if (cut_after) {
        source += "...";
    }
    out += source;
    out += '\n';
    out += caret;
    out += "^\n";
    return out;
}

std::string diagnostic(std::string_view name, std::string_view text, const exprlex::token& t) {
    // Locates the same offset that the other overload computes for itself, which its step back to
    // the line start depends on.
    return diagnostic(name, text, t, exprlex::locate(text, error_offset(t)));
}

}  // namespace dump
