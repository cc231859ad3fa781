// The scanner's table of texts and tokens, kept as data in data/scan_table.json
// so that the tests of every binding read the same rows.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"
#include "json_check.hpp"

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

// The kind whose name kind_name gives, among every code a token can have.
inline exprlex::token_kind kind_named(const std::string& name) {
    for (int code = 0; code < exprlex::kind_code_limit; ++code) {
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
    json_check::value root;
    if (!json_check::parser(text.str()).whole_value(&root)) {
        throw std::runtime_error(std::string(EXPRLEX_SCAN_TABLE) +
                                 ": not JSON, or a code point above 255 in a text");
    }
    const auto at = [](const json_check::value& v, const std::string& key) {
        const auto it = v.fields.find(key);
        if (it == v.fields.end()) {
            throw std::runtime_error("scan table: no field \"" + key + "\"");
        }
        return it->second;
    };
    std::vector<group> groups;
    for (const json_check::value& g : at(root, "groups").items) {
        group& out = groups.emplace_back();
        out.name = at(g, "name").s;
        for (const json_check::value& r : at(g, "rows").items) {
            row& rw = out.rows.emplace_back();
            rw.text = at(r, "text").s;
            for (const json_check::value& t : at(r, "tokens").items) {
                const std::vector<json_check::value>& f = t.items;
                if (f.size() < 3 || f.size() > 4) {
                    throw std::runtime_error("scan table: a token of \"" + rw.text +
                                             "\" is not [kind, text, offset(, escaped)]");
                }
                rw.views.push_back(
                    {kind_named(f[0].s), f[1].s, std::stoul(f[2].s), f.size() == 4 && f[3].b});
            }
        }
    }
    return groups;
}

}  // namespace scan_table
