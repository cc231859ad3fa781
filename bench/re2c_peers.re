// The lexer's grammar as one re2c automaton, driven by two kinds of output.
// re2c turns this file into C++ at build time; nothing generated is kept.
#include "re2c_peers.hpp"

#include <cstddef>
#include <cstring>
#include <deque>
#include <string>

namespace bench {

namespace {

using exprlex::token_kind;

// What each kind of token becomes in the token list.
class owned_output {
  public:
    owned_output(const char* base, std::deque<exprlex::token>& tokens)
        : base_(base), tokens_(tokens) {}

    void range(token_kind kind, const char* first, const char* last) {
        exprlex::token& t = tokens_.emplace_back();
        t.kind = kind;
        t.text.assign(first, last);
        t.offset = static_cast<std::size_t>(first - base_);
    }

    // A closed body with at least one escape pair, written out resolved.
    void escaped_string(const char* first, const char* last) {
        exprlex::token& t = tokens_.emplace_back();
        t.kind = token_kind::string;
        t.offset = static_cast<std::size_t>(first - base_);
        // Resolving only shortens the body, so one buffer of its raw size will do.
        t.text.resize(static_cast<std::size_t>(last - first));
        char* out = &t.text[0];
        for (const char* p = first; p != last; ++p) {
            char c = *p;
            if (c == '\\') {
                // In a closed body every backslash has its pair.
                c = *++p;
                c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            }
            *out++ = c;
        }
        t.text.resize(static_cast<std::size_t>(out - t.text.data()));
    }

    // The character and the next one, which at the end is the string's NUL.
    void unclaimed(const char* p, const char*) { range(token_kind::error, p, p + 2); }

  private:
    const char* base_;
    std::deque<exprlex::token>& tokens_;
};

// What each kind of token becomes for a sink of places.
template <typename Sink>
class place_output {
  public:
    place_output(const char* base, Sink& sink) : base_(base), sink_(sink) {}

    void range(token_kind kind, const char* first, const char* last) {
        sink_(kind, static_cast<std::size_t>(first - base_),
              static_cast<std::size_t>(last - first));
    }

    void escaped_string(const char* first, const char* last) {
        range(token_kind::string, first, last);
    }

    void unclaimed(const char* p, const char* end) {
        range(token_kind::error, p, p + 1 == end ? end : p + 2);
    }

  private:
    const char* base_;
    Sink& sink_;
};

// The slow paths after a NUL inside a comment or a literal, which the
// automaton stops at as it would at the end.

// Past the line feed that closes a line comment, or the end.
const char* past_line(const char* p, const char* end) {
    const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return feed == nullptr ? end : static_cast<const char*>(feed) + 1;
}

// Past the "*/" that closes a block comment, or the end.
const char* past_block(const char* p, const char* end) {
    while (const void* star = std::memchr(p, '*', static_cast<std::size_t>(end - p))) {
        p = static_cast<const char*>(star) + 1;
        // At the end the next character is the NUL, which closes nothing.
        if (*p == '/') {
            return p + 1;
        }
    }
    return end;
}

// The closing quote of a literal, or the end; backslashes pair from the left.
const char* closing_quote(const char* p, const char* end) {
    while (p != end && *p != '\'') {
        p += *p == '\\' && p + 1 != end ? 2 : 1;
    }
    return p;
}

// One pass over the text, up to its end or the first failure. The NUL that a
// std::string keeps just past its last character is the sentinel: every rule
// stops at a NUL, and only there is the cursor compared with the end.
template <typename Output>
bool scan(const std::string& text, Output& out) {
    const char* const end = text.data() + text.size();
    const char* YYCURSOR = text.data();

    for (;;) {
        const char* const start = YYCURSOR;
        /*!re2c
        re2c:define:YYCTYPE = "unsigned char";
        re2c:yyfill:enable = 0;
        re2c:sentinel = 0;

        digit = [0-9];
        exp = [eE];
        sign = [+-];

        // Numbers. A number's run takes digits anywhere, one '.', and any
        // number of exponent letters, each only before a sign or a digit; a
        // sign only after an exponent letter, once, and before any exponent
        // digit. Each run below is one state of that scan: whole holds digits
        // only, pointed the '.' too; signed has an exponent sign and no
        // exponent digit yet, raised an exponent digit.
        whole = digit+;
        pointed = digit* "." digit*;
        whole_signed = whole exp sign;
        pointed_signed = pointed exp sign | whole_signed ".";
        tail = (digit | exp digit)*;
        whole_raised = (whole exp | whole_signed exp?) digit tail;
        pointed_raised = (pointed exp digit | pointed_signed exp? digit | whole_raised ".") tail;
        number = whole | pointed | whole_signed | pointed_signed | whole_raised | pointed_raised;

        number
            { out.range(token_kind::number, start, YYCURSOR); continue; }
        // After an exponent digit a sign ends the number, even after a further exponent letter.
        (whole_raised | pointed_raised) exp sign
            { --YYCURSOR; out.range(token_kind::number, start, YYCURSOR); continue; }
        // Malformed: the run up to the character that broke it, which stays
        // out. Each match ends past that character, so it outlasts the number.
        (pointed | pointed_signed | pointed_raised) "."
        | number exp
        | (whole_signed | pointed_signed) exp? sign
            { out.range(token_kind::number_error, start, YYCURSOR - 1); return false; }

        [a-zA-Z] [a-zA-Z0-9_]*
            { out.range(token_kind::symbol, start, YYCURSOR); continue; }

        // Strings: the offset and text are the body's, between the quotes.
        "'" [^'\\\x00]* "'"
            { out.range(token_kind::string, start + 1, YYCURSOR - 1); continue; }
        "'" [^'\\\x00]* ("\\" [^\x00] [^'\\\x00]*)+ "'"
            { out.escaped_string(start + 1, YYCURSOR - 1); continue; }
        "'" ([^'\\\x00] | "\\" [^\x00])* "\\"? "\x00" {
            if (YYCURSOR - 1 == end) {
                // No closing quote: the raw body, or the quote when it is the last character.
                if (start + 1 == end) {
                    out.range(token_kind::string_error, start, end);
                } else {
                    out.range(token_kind::string_error, start + 1, end);
                }
                return false;
            }
            const char* const quote = closing_quote(YYCURSOR, end);
            if (quote == end) {
                out.range(token_kind::string_error, start + 1, end);
                return false;
            }
            const std::size_t length = static_cast<std::size_t>(quote - start - 1);
            if (std::memchr(start + 1, '\\', length) == nullptr) {
                out.range(token_kind::string, start + 1, quote);
            } else {
                out.escaped_string(start + 1, quote);
            }
            YYCURSOR = quote + 1;
            continue;
        }

        "<=" { out.range(token_kind::less_equal, start, YYCURSOR); continue; }
        ">=" { out.range(token_kind::greater_equal, start, YYCURSOR); continue; }
        "<>" | "!=" { out.range(token_kind::not_equal, start, YYCURSOR); continue; }
        "==" { out.range(token_kind::equal, start, YYCURSOR); continue; }
        ":=" { out.range(token_kind::assign, start, YYCURSOR); continue; }
        "<<" { out.range(token_kind::shift_left, start, YYCURSOR); continue; }
        ">>" { out.range(token_kind::shift_right, start, YYCURSOR); continue; }
        ";" { out.range(token_kind::end_of_input, start, YYCURSOR); continue; }
        [&|] { out.range(token_kind::symbol, start, YYCURSOR); continue; }
        // The other operator characters alone are their own kind codes.
        [-+*/^<>=,!()[\]{}%:?] {
            out.range(static_cast<token_kind>(static_cast<unsigned char>(*start)), start, YYCURSOR);
            continue;
        }

        [\x08-\x0d ]+ { continue; }
        // Comments; one without its closer runs to the end of the text.
        ("#" | "//") [^\n\x00]* "\n" { continue; }
        ("#" | "//") [^\n\x00]* "\x00" {
            if (YYCURSOR - 1 != end) {
                YYCURSOR = past_line(YYCURSOR, end);
                continue;
            }
            // A '#' opens a comment only when a character follows it.
            if (start + 1 == end && *start == '#') {
                out.unclaimed(start, end);
                return false;
            }
            return true;
        }
        "/*" ([^*\x00] | "*"+ [^*/\x00])* "*"+ "/" { continue; }
        "/*" ([^*\x00] | "*"+ [^*/\x00])* "*"* "\x00" {
            if (YYCURSOR - 1 != end) {
                YYCURSOR = past_block(YYCURSOR, end);
                continue;
            }
            return true;
        }

        "\x00" {
            if (start == end) {
                return true;
            }
            out.unclaimed(start, end);
            return false;
        }
        * { out.unclaimed(start, end); return false; }
        */
    }
}

}  // namespace

bool re2c_tokenize(const std::string& text, std::deque<exprlex::token>& tokens) {
    tokens.clear();
    owned_output out(text.data(), tokens);
    return scan(text, out);
}

bool re2c_places(const std::string& text, place_sum& sink) {
    place_output<place_sum> out(text.data(), sink);
    return scan(text, out);
}

bool re2c_places(const std::string& text, place_list& sink) {
    place_output<place_list> out(text.data(), sink);
    return scan(text, out);
}

}  // namespace bench
