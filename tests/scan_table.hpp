// The scanner's table of texts and tokens, kept as data in data/scan_table.json
// so that the tests of every binding read the same rows. A small reader of
// that file's JSON: objects, arrays, strings, integers and true or false.
#pragma once

#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"

namespace scan_table {

// One token as the scanner must hand it out.
struct view {
    exprlex::token_kind kind;
    std::string text;
    std::size_t offset;
    bool escaped = false;
};

struct row {
    // Each character is one byte of the text.
    std::string text;
    std::vector<view> views;
};

struct group {
    std::string name;
    std::vector<row> rows;
};

namespace json {

struct value {
    enum kind_t { null, boolean, number, string, array, object } kind = null;
    bool b = false;
    long long n = 0;
    std::string s;
    std::vector<value> items;
    std::map<std::string, value> fields;

    const value& at(const std::string& key) const {
        const auto it = fields.find(key);
        if (kind != object || it == fields.end()) {
            throw std::runtime_error("scan table: no field \"" + key + "\"");
        }
        return it->second;
    }
};

class reader {
  public:
    explicit reader(std::string text) : s_(std::move(text)) {}

    value whole() {
        value v = parse();
        skip_blanks();
        if (i_ != s_.size()) {
            fail("text after the value");
        }
        return v;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("scan table: " + what + " at byte " + std::to_string(i_));
    }
    void skip_blanks() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) {
            ++i_;
        }
    }
    char peek() {
        skip_blanks();
        if (i_ >= s_.size()) {
            fail("unexpected end");
        }
        return s_[i_];
    }
    void expect(char c) {
        if (peek() != c) {
            fail(std::string("expected '") + c + "'");
        }
        ++i_;
    }
    value parse() {
        value v;
        const char c = peek();
        if (c == '{') {
            v.kind = value::object;
            ++i_;
            while (peek() != '}') {
                const std::string key = parse_string();
                expect(':');
                v.fields[key] = parse();
                if (peek() == ',') {
                    ++i_;
                }
            }
            ++i_;
        } else if (c == '[') {
            v.kind = value::array;
            ++i_;
            while (peek() != ']') {
                v.items.push_back(parse());
                if (peek() == ',') {
                    ++i_;
                }
            }
            ++i_;
        } else if (c == '"') {
            v.kind = value::string;
            v.s = parse_string();
        } else if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            v.kind = value::boolean;
            v.b = s_[i_] == 't';
            i_ += v.b ? 4 : 5;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = value::number;
            std::size_t used = 0;
            v.n = std::stoll(s_.substr(i_), &used);
            i_ += used;
        } else {
            fail("no value");
        }
        return v;
    }
    // A string whose code points are all below 256, each taken as one byte.
    std::string parse_string() {
        expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\') {
                if (i_ >= s_.size()) {
                    fail("unfinished escape");
                }
                const char e = s_[i_++];
                switch (e) {
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'b': c = '\b'; break;
                    case 'f': c = '\f'; break;
                    case 'u': {
                        const unsigned long code = std::stoul(s_.substr(i_, 4), nullptr, 16);
                        if (code > 255) {
                            fail("a code point above 255");
                        }
                        c = static_cast<char>(code);
                        i_ += 4;
                        break;
                    }
                    default: c = e; break;
                }
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                fail("a byte outside ASCII: write it as \\u00NN");
            }
            out += c;
        }
        expect('"');
        return out;
    }

    std::string s_;
    std::size_t i_ = 0;
};

}  // namespace json

// The kind whose name kind_name gives, among every code a token can have.
inline exprlex::token_kind kind_named(const std::string& name) {
    for (int code = 0; code < 128; ++code) {
        const auto kind = static_cast<exprlex::token_kind>(code);
        if (name == exprlex::kind_name(kind)) {
            return kind;
        }
    }
    throw std::runtime_error("scan table: no kind named \"" + name + "\"");
}

// Every group of the table, read from its file.
inline std::vector<group> load() {
    std::ifstream in(EXPRLEX_SCAN_TABLE, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + EXPRLEX_SCAN_TABLE);
    }
    std::ostringstream text;
    text << in.rdbuf();
    const json::value root = json::reader(text.str()).whole();
    std::vector<group> groups;
    for (const json::value& g : root.at("groups").items) {
        group& out = groups.emplace_back();
        out.name = g.at("name").s;
        for (const json::value& r : g.at("rows").items) {
            row& rw = out.rows.emplace_back();
            rw.text = r.at("text").s;
            for (const json::value& t : r.at("tokens").items) {
                const std::vector<json::value>& f = t.items;
                if (f.size() < 3 || f.size() > 4) {
                    throw std::runtime_error("scan table: a token of \"" + rw.text +
                                             "\" is not [kind, text, offset(, escaped)]");
                }
                rw.views.push_back({kind_named(f[0].s), f[1].s, static_cast<std::size_t>(f[2].n),
                                    f.size() == 4 && f[3].b});
            }
        }
    }
    return groups;
}

}  // namespace scan_table
