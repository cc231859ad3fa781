// A strict JSON validator, enough to prove that each output line is one JSON value.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace json_check {

class parser {
  public:
    explicit parser(const std::string& s) : s_(s) {}

    // True when the whole text is exactly one JSON value, blanks aside.
    bool whole_value() {
        skip_ws();
        if (!value())
            return false;
        skip_ws();
        return i_ == s_.size();
    }

  private:
    bool value() {
        if (i_ >= s_.size())
            return false;
        switch (s_[i_]) {
            case '{': return object();
            case '[': return array();
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }
    bool object() {
        ++i_;
        skip_ws();
        if (peek('}'))
            return ++i_, true;
        for (;;) {
            skip_ws();
            if (!peek('"') || !string())
                return false;
            skip_ws();
            if (!peek(':'))
                return false;
            ++i_;
            skip_ws();
            if (!value())
                return false;
            skip_ws();
            if (peek('}'))
                return ++i_, true;
            if (!peek(','))
                return false;
            ++i_;
        }
    }
    bool array() {
        ++i_;
        skip_ws();
        if (peek(']'))
            return ++i_, true;
        for (;;) {
            skip_ws();
            if (!value())
                return false;
            skip_ws();
            if (peek(']'))
                return ++i_, true;
            if (!peek(','))
                return false;
            ++i_;
        }
    }
    bool string() {
        ++i_;
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"')
                return true;
            if (c < 0x20 || c >= 0x80)
                return false;  // control bytes, or bytes not written as escapes
            if (c == '\\') {
                if (i_ >= s_.size())
                    return false;
                const char e = s_[i_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k, ++i_) {
                        if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_])))
                            return false;
                    }
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number() {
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
    std::size_t i_ = 0;
};

inline bool is_json(const std::string& line) {
    return parser(line).whole_value();
}

}  // namespace json_check
