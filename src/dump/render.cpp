#include "render.hpp"

#include <algorithm>
#include <cstring>

namespace dump {

namespace {

const char hex_digits[] = "0123456789abcdef";

void append_hex_byte(std::string& out, unsigned char c) {
    out += hex_digits[c >> 4];
    out += hex_digits[c & 15];
}

// The escapes both forms share, and a hex escape with the given prefix for
// every other byte outside printable ASCII.
void append_with_escapes(std::string& out, const std::string& s, const char* hex_prefix,
                         bool escape_double_quote) {
    const char* p = s.data();
    const char* const end = p + s.size();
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

}  // namespace

void append_escaped(std::string& out, const std::string& s) {
    append_with_escapes(out, s, "\\x", false);
}

void append_json_string(std::string& out, const std::string& s) {
    append_with_escapes(out, s, "\\u00", true);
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
    scanned_ = std::max(scanned_, offset);
    return exprlex::position{line_, offset - line_start_ + 1};
}

const char* error_message(exprlex::token_kind kind) {
    switch (kind) {
        case exprlex::token_kind::number_error: return "malformed number";
        case exprlex::token_kind::string_error: return "unterminated string literal";
        case exprlex::token_kind::symbol_error: return "malformed symbol";
        default: return "unrecognised character";
    }
}

std::size_t error_offset(const exprlex::token& t) {
    const bool open_body = t.kind == exprlex::token_kind::string_error && t.text != "'";
    return open_body && t.offset > 0 ? t.offset - 1 : t.offset;
}

std::string diagnostic(const std::string& name, const std::string& text, const exprlex::token& t) {
    const std::size_t at = std::min(error_offset(t), text.size());
    const exprlex::position pos = exprlex::locate(text, at);
    std::string out = name + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) +
                      ": error: " + error_message(t.kind) + "\n";

    // The source line, written as the token dump writes text but with tabs
    // kept, and a caret under the first byte of the construct.
    const std::size_t line_begin = at - (pos.column - 1);
    std::size_t line_end = text.find('\n', line_begin);
    if (line_end == std::string::npos) {
        line_end = text.size();
    }
    std::string source;
    std::string caret;
    for (std::size_t i = line_begin; i < line_end; ++i) {
        const std::size_t before = source.size();
        if (text[i] == '\t') {
            source += '\t';
        } else {
            append_escaped(source, std::string(1, text[i]));
        }
        if (i < at) {
            caret.append(source.size() - before, text[i] == '\t' ? '\t' : ' ');
        }
    }
    out += source + "\n" + caret + "^\n";
    return out;
}

}  // namespace dump
