#include "render.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace dump {

namespace {

const char hex_digits[] = "0123456789abcdef";

void append_hex_byte(std::string& out, unsigned char c) {
    out += hex_digits[c >> 4];
    out += hex_digits[c & 15];
}

// One piece of a text as the dump shows it: a byte of ASCII, a well-formed
// UTF-8 sequence of two to four bytes, or a byte of no such sequence.
struct piece {
    enum form_t { ascii, character, stray } form;
    std::size_t size;
};

piece piece_at(std::string_view s, std::size_t i) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
        return {piece::ascii, 1};
    }
    const std::size_t n = exprlex::utf8_sequence_length(s.substr(i));
    return n == 0 ? piece{piece::stray, 1} : piece{piece::character, n};
}

// The code point of the well-formed sequence of n bytes at p.
char32_t code_point(const char* p, std::size_t n) {
    static const unsigned char lead_bits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t c = static_cast<unsigned char>(p[0]) & lead_bits[n];
    for (std::size_t k = 1; k < n; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(p[k]) & 0x3fu);
    }
    return c;
}

// The C1 control characters, U+0080 to U+009F, which terminals may act on
// as they act on ASCII's: escaped as those are.
bool is_c1_control(const char* p, std::size_t n) {
    return n == 2 && static_cast<unsigned char>(p[0]) == 0xc2 &&
           static_cast<unsigned char>(p[1]) < 0xa0;
}

// Whether the ASCII byte c is written as it is.
constexpr bool plain_ascii(unsigned char c, bool escape_double_quote) {
    return c >= 32 && c < 127 && c != '\\' && !(c == '"' && escape_double_quote);
}

// The escape of an ASCII byte that is not written as it is.
void append_ascii_escape(std::string& out, unsigned char c, const char* hex_prefix) {
    switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default: out += hex_prefix; append_hex_byte(out, c);
    }
}

// Ranges of code points, first and last, sorted.
struct range {
    char32_t first;
    char32_t last;
};

// Characters that take no column of a terminal: combining marks, zero-width
// spaces and joiners, variation selectors.
constexpr range zero_width[] = {
    {0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd}, {0x0610, 0x061a},   {0x064b, 0x065f},
    {0x0e31, 0x0e31}, {0x0e34, 0x0e3a}, {0x0e47, 0x0e4e}, {0x1160, 0x11ff},   {0x1ab0, 0x1aff},
    {0x1dc0, 0x1dff}, {0x200b, 0x200f}, {0x202a, 0x202e}, {0x2060, 0x2064},   {0x20d0, 0x20ff},
    {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}, {0xfeff, 0xfeff}, {0xe0100, 0xe01ef},
};

// East Asian wide and fullwidth characters and emoji, which take two.
constexpr range double_width[] = {
    {0x1100, 0x115f},   {0x231a, 0x231b},   {0x2329, 0x232a},   {0x23e9, 0x23ec},
    {0x23f0, 0x23f0},   {0x23f3, 0x23f3},   {0x25fd, 0x25fe},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267f, 0x267f},   {0x2693, 0x2693},   {0x26a1, 0x26a1},
    {0x26aa, 0x26ab},   {0x26bd, 0x26be},   {0x26c4, 0x26c5},   {0x26ce, 0x26ce},
    {0x26d4, 0x26d4},   {0x26ea, 0x26ea},   {0x26f2, 0x26f3},   {0x26f5, 0x26f5},
    {0x26fa, 0x26fa},   {0x26fd, 0x26fd},   {0x2705, 0x2705},   {0x270a, 0x270b},
    {0x2728, 0x2728},   {0x274c, 0x274c},   {0x274e, 0x274e},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27b0, 0x27b0},   {0x27bf, 0x27bf},
    {0x2b1b, 0x2b1c},   {0x2b50, 0x2b50},   {0x2b55, 0x2b55},   {0x2e80, 0x303e},
    {0x3041, 0x33ff},   {0x3400, 0x4dbf},   {0x4e00, 0x9fff},   {0xa000, 0xa4cf},
    {0xa960, 0xa97f},   {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe10, 0xfe19},
    {0xfe30, 0xfe6f},   {0xff00, 0xff60},   {0xffe0, 0xffe6},   {0x16fe0, 0x16fe4},
    {0x17000, 0x18aff}, {0x1b000, 0x1b2ff}, {0x1f004, 0x1f004}, {0x1f0cf, 0x1f0cf},
    {0x1f18e, 0x1f18e}, {0x1f191, 0x1f19a}, {0x1f200, 0x1f202}, {0x1f210, 0x1f23b},
    {0x1f240, 0x1f248}, {0x1f250, 0x1f251}, {0x1f260, 0x1f265}, {0x1f300, 0x1f320},
    {0x1f32d, 0x1f335}, {0x1f337, 0x1f37c}, {0x1f37e, 0x1f393}, {0x1f3a0, 0x1f3ca},
    {0x1f3cf, 0x1f3d3}, {0x1f3e0, 0x1f3f0}, {0x1f3f4, 0x1f3f4}, {0x1f3f8, 0x1f43e},
    {0x1f440, 0x1f440}, {0x1f442, 0x1f4fc}, {0x1f4ff, 0x1f53d}, {0x1f54b, 0x1f54e},
    {0x1f550, 0x1f567}, {0x1f57a, 0x1f57a}, {0x1f595, 0x1f596}, {0x1f5a4, 0x1f5a4},
    {0x1f5fb, 0x1f64f}, {0x1f680, 0x1f6c5}, {0x1f6cc, 0x1f6cc}, {0x1f6d0, 0x1f6d2},
    {0x1f6d5, 0x1f6d7}, {0x1f6eb, 0x1f6ec}, {0x1f6f4, 0x1f6fc}, {0x1f7e0, 0x1f7eb},
    {0x1f90c, 0x1f93a}, {0x1f93c, 0x1f945}, {0x1f947, 0x1f9ff}, {0x1fa70, 0x1faff},
    {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
};

template <std::size_t n>
bool in_ranges(const range (&ranges)[n], char32_t c) {
    const range* r = std::upper_bound(ranges, ranges + n, c,
                                      [](char32_t x, const range& g) { return x < g.first; });
    return r != ranges && c <= r[-1].last;
}

// The columns of a terminal that the character c takes.
std::size_t display_width(char32_t c) {
    if (c < 0x300) {
        return 1;
    }
    if (in_ranges(zero_width, c)) {
        return 0;
    }
    return in_ranges(double_width, c) ? 2 : 1;
}

// Appends the piece pc at p, which is no plain ASCII, as the listing shows
// it: a character as it is, but for the C1 controls; escapes for the rest.
void append_listed_piece(std::string& out, const char* p, piece pc) {
    if (pc.form == piece::ascii) {
        append_ascii_escape(out, static_cast<unsigned char>(*p), "\\x");
    } else if (pc.form == piece::character && !is_c1_control(p, pc.size)) {
        out.append(p, pc.size);
    } else {
        for (std::size_t k = 0; k < pc.size; ++k) {
            out += "\\x";
            append_hex_byte(out, static_cast<unsigned char>(p[k]));
        }
    }
}

// The length of the run of plain ASCII that starts at i.
// Which bytes each form writes as they are: bit 0 the listing, bit 1 JSON.
struct plain_bytes {
    unsigned char form[256];
};

constexpr plain_bytes make_plain_bytes() {
    plain_bytes t{};
    for (unsigned c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        t.form[c] = static_cast<unsigned char>((plain_ascii(u, false) ? 1 : 0) |
                                               (plain_ascii(u, true) ? 2 : 0));
    }
    return t;
}

constexpr plain_bytes plain = make_plain_bytes();

std::size_t plain_run(std::string_view s, std::size_t i, bool escape_double_quote) {
    const unsigned char mask = escape_double_quote ? 2 : 1;
    const char* const begin = s.data() + i;
    const char* const end = s.data() + s.size();
    const char* p = begin;
    while (p != end && (plain.form[static_cast<unsigned char>(*p)] & mask) != 0) {
        ++p;
    }
    return static_cast<std::size_t>(p - begin);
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
    static const std::array<std::string_view, exprlex::kind_code_limit> names = [] {
        std::array<std::string_view, exprlex::kind_code_limit> all;
        for (std::size_t code = 0; code < all.size(); ++code) {
            all[code] = exprlex::kind_name(static_cast<exprlex::token_kind>(code));
        }
        return all;
    }();
    const auto code = static_cast<std::int32_t>(kind);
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
    for (std::size_t i = 0; i < s.size();) {
        // Copy the run of characters that need no escape in one piece.
        const std::size_t run = plain_run(s, i, false);
        out.append(s.data() + i, run);
        i += run;
        if (i == s.size()) {
            break;
        }
        const piece pc = piece_at(s, i);
        append_listed_piece(out, s.data() + i, pc);
        i += pc.size;
    }
}

bool append_json_string(std::string& out, std::string_view s) {
    bool exact = true;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t run = plain_run(s, i, true);
        out.append(s.data() + i, run);
        i += run;
        if (i == s.size()) {
            break;
        }
        const piece pc = piece_at(s, i);
        const char* p = s.data() + i;
        if (pc.form == piece::ascii) {
            append_ascii_escape(out, static_cast<unsigned char>(*p), "\\u00");
        } else if (pc.form == piece::stray) {
            out += "\\ufffd";
            exact = false;
        } else if (is_c1_control(p, pc.size)) {
            out += "\\u00";
            append_hex_byte(out, static_cast<unsigned char>(p[1]));
        } else {
            out.append(p, pc.size);
        }
        i += pc.size;
    }
    return exact;
}

void append_hex(std::string& out, std::string_view s) {
    for (const char c : s) {
        append_hex_byte(out, static_cast<unsigned char>(c));
    }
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
    char digits[16];
    out.append(digits, static_cast<std::size_t>(
                           std::to_chars(digits, digits + sizeof digits, code).ptr - digits));
    out += ",\"name\":\"";
    append_json_string(out, name_of(t.kind));
    out += "\",\"text\":\"";
    if (!append_json_string(out, t.text)) {
        out += "\",\"text_bytes\":\"";
        append_hex(out, t.text);
    }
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
    const bool exact = append_json_string(out, input);
    out += '"';
    if (!exact) {
        out += ",\"input_bytes\":\"";
        append_hex(out, input);
        out += '"';
    }
    out += ",\"ok\":";
    out += ok ? "true" : "false";
    out += ",\"end_offset\":";
    append_number(out, end_offset);
    if (errors != nullptr) {
        out += ",\"errors\":";
        append_number(out, *errors);
    }
    out += "}\n";
}

exprlex::position line_tracker::advance_to(std::size_t offset) {
    offset = std::min(offset, text_.size());
    const char* base = text_.data();
    const std::size_t line_before = line_;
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
    if (bytes_) {
        return exprlex::position{line_, offset - line_start_ + 1};
    }
    if (line_ != line_before) {
        line_start_units_ = units_(line_start_);
    }
    return exprlex::position{line_, units_(offset) - line_start_units_ + 1};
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
                       exprlex::position pos, std::size_t around) {
    // A line up to twice around bytes is shown whole; a longer one only this
    // near the caret, so that a diagnostic stays small whatever the text.
    const std::size_t shown_around_caret = std::max<std::size_t>(around, 1);
    const std::size_t longest_shown_line = 2 * shown_around_caret;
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
    // kept, and a caret under the character that holds the construct's
    // first byte, as many columns of a terminal in as the line before it.
    // Past longest_shown_line bytes either way the line is cut: look no further.
    const std::size_t look = longest_shown_line + 1;
    std::size_t from = at;
    const std::size_t earliest = at > look ? at - look : 0;
    while (from > earliest && text[from - 1] != '\n') {
        --from;
    }
    const std::size_t ahead = std::min(text.size() - at, look);
    const void* lf = std::memchr(text.data() + at, '\n', ahead);
    std::size_t to = lf == nullptr
                         ? at + ahead
                         : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    const bool cut = to - from > longest_shown_line;
    const bool cut_before = cut && at - from > shown_around_caret;
    const bool cut_after = cut && to - at > shown_around_caret;
    if (cut_before) {
        // Begin at a character, not inside one.
        from = at - shown_around_caret;
        for (int k = 0; k < 3 && (static_cast<unsigned char>(text[from]) & 0xc0) == 0x80; ++k) {
            ++from;
        }
    }
    if (cut_after) {
        to = at + shown_around_caret;
    }
    std::string source = cut_before ? "..." : "";
    std::string caret(source.size(), ' ');
    for (std::size_t i = from; i < to;) {
        const std::size_t before = source.size();
        const char c = text[i];
        const piece pc = piece_at(text, i);
        if (c == '\t') {
            source += '\t';
        } else if (pc.form == piece::ascii && plain_ascii(static_cast<unsigned char>(c), false)) {
            source += c;
        } else {
            append_listed_piece(source, text.data() + i, pc);
        }
        if (i + pc.size <= at) {
            if (c == '\t') {
                caret += '\t';
            } else if (pc.form == piece::character && !is_c1_control(text.data() + i, pc.size)) {
                caret.append(display_width(code_point(text.data() + i, pc.size)), ' ');
            } else {
                caret.append(source.size() - before, ' ');
            }
        }
        i += pc.size;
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
