// A strict JSON reader: enough to prove that each output line is one JSON
// value, and to read the tests' own data.
#pragma once

#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exprlex/exprlex.hpp"

namespace json_check {

// How a JSON string's code points become the bytes of a value's string.
enum class strings {
    bytes,  // each code point, below 256, one byte, as the tests' data writes bytes
    utf8,   // the UTF-8 form of each, as every JSON reader reads exprlex-dump
};

// A JSON value. A string holds its code points as the parser's strings say;
// a number holds its text.
struct value {
    // kind tells which other member counts. null is the default, so reading that literal sets
    // nothing.
    enum kind_t { null, boolean, number, string, array, object } kind = null;
    bool b = false;
    std::string s;
    std::vector<value> items;
    std::map<std::string, value> fields;
};

class parser {
  public:
    explicit parser(const std::string& s, strings form = strings::bytes) : s_(s), form_(form) {}

    // True when the whole text is exactly one JSON value, blanks aside, with
    // raw bytes that are well-formed UTF-8 in its strings when they are read
    // so; the value goes to out when it is given and, for bytes, every
    // string's code points are below 256.
    bool whole_value(value* out = nullptr) {
        // Built aside and moved to out at the end, so a failed read leaves out untouched.
        value v;
        skip_ws();
        if (!read(v))
            return false;
        skip_ws();
        // Text left over, as in "1 2", fails here. Code points above 255 matter only when the
        // value is wanted, since its strings keep just their low byte.
        if (i_ != s_.size() || (out != nullptr && wide_))
            return false;
        if (out != nullptr)
            *out = std::move(v);
        return true;
    }

  private:
    bool read(value& v) {
        if (i_ >= s_.size())
            return false;
        switch (s_[i_]) {
            case '{': return object(v);
            case '[': return array(v);
            case '"': return v.kind = value::string, string(v.s);
            case 't': return v.kind = value::boolean, v.b = true, literal("true");
            case 'f': return v.kind = value::boolean, literal("false");
            case 'n': return literal("null");
            default: return v.kind = value::number, number(v.s);
        }
    }
    bool object(value& v) {
        v.kind = value::object;
        ++i_;
        skip_ws();
        if (peek('}'))
            return ++i_, true;
        for (;;) {
            skip_ws();
            std::string key;
            if (!peek('"') || !string(key))
                return false;
            skip_ws();
            if (!peek(':'))
                return false;
            ++i_;
            skip_ws();
            if (!read(v.fields[key]))
                return false;
            skip_ws();
            if (peek('}'))
                return ++i_, true;
            if (!peek(','))
                return false;
            ++i_;
        }
    }
    bool array(value& v) {
        v.kind = value::array;
        ++i_;
        skip_ws();
        if (peek(']'))
            return ++i_, true;
        for (;;) {
            skip_ws();
            if (!read(v.items.emplace_back()))
                return false;
            skip_ws();
            if (peek(']'))
                return ++i_, true;
            if (!peek(','))
                return false;
            ++i_;
        }
    }
    bool string(std::string& out) {
        ++i_;
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;  // control bytes not written as escapes
            if (c >= 0x80) {
                // Raw UTF-8, whole characters only.
                const std::size_t n =
                    exprlex::utf8_sequence_length(std::string_view(s_).substr(i_ - 1));
                if (form_ != strings::utf8 || n == 0)
                    return false;
                out.append(s_, i_ - 1, n);
                i_ += n - 1;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size())
                return false;
            const char e = s_[i_++];
            if (e == 'u') {
                unsigned code = 0;
                if (!hex4(code))
                    return false;
                if (form_ == strings::bytes) {
                    wide_ = wide_ || code > 255;
                    out += static_cast<char>(code & 0xff);
                    continue;
                }
                if (code >= 0xdc00 && code < 0xe000)
                    return false;  // a low surrogate alone
                if (code >= 0xd800 && code < 0xdc00) {
                    unsigned low = 0;
                    if (s_.compare(i_, 2, "\\u") != 0 || (i_ += 2, !hex4(low)) || low < 0xdc00 ||
                        low >= 0xe000)
                        return false;
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                append_utf8(out, code);
                continue;
            }
            const std::string escapes = "\"\\/bfnrt";
            const std::size_t k = escapes.find(e);
            if (k == std::string::npos)
                return false;
            out += "\"\\/\b\f\n\r\t"[k];
        }
        return false;
    }
    // Four hex digits at i_, as the code they give.
    bool hex4(unsigned& code) {
        for (int k = 0; k < 4; ++k, ++i_) {
            if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_])))
                return false;
            const int h = std::tolower(static_cast<unsigned char>(s_[i_]));
            code = code * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
        }
        return true;
    }
    static void append_utf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            return;
        }
        const int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        static const unsigned char lead[] = {0, 0, 0xc0, 0xe0, 0xf0};
        out += static_cast<char>(lead[n] | (c >> (6 * (n - 1))));
        for (int k = n - 2; k >= 0; --k)
            out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3f));
    }
    bool number(std::string& out) {
        const std::size_t start = i_;
        if (peek('-'))
            ++i_;
        if (peek('0')) {
            ++i_;
        } else if (!digits()) {
            return false;
        }
        if (peek('.')) {
            ++i_;
            if (!digits())
                return false;
        }
        if (peek('e') || peek('E')) {
            ++i_;
            if (peek('+') || peek('-'))
                ++i_;
            if (!digits())
                return false;
        }
        out = s_.substr(start, i_ - start);
        return i_ > start;
    }
    bool digits() {
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            ++i_;
        return i_ > start;
    }
    bool literal(const char* word) {
        const std::string w = word;
        if (s_.compare(i_, w.size(), w) != 0)
            return false;
        i_ += w.size();
        return true;
    }
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    void skip_ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    const std::string& s_;
    strings form_;
    std::size_t i_ = 0;
    // A string held a code point above 255.
    bool wide_ = false;
};

// Whether line is one JSON value, as a JSON reader of UTF-8 takes it.
inline bool is_json(const std::string& line) {
    return parser(line, strings::utf8).whole_value();
}

// The value of line, read as UTF-8; false when it is no JSON value.
inline bool read_utf8(const std::string& line, value& out) {
    return parser(line, strings::utf8).whole_value(&out);
}

}  // namespace json_check
