#include "peer_check.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "exprlex/exprlex.hpp"
#include "re2c_peers.hpp"

namespace bench {

namespace {

// Bytes as C-like text, cut short, so any token can be shown on one line.
std::string shown(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size() && i < 48; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + (s.size() > 48 ? "\"..." : "\"");
}

std::string described(const exprlex::token& t) {
    return "kind " + std::to_string(static_cast<int>(t.kind)) + " offset " +
           std::to_string(t.offset) + " text " + shown(t.text);
}

std::string described(const token_place& p, const std::string& text) {
    const std::string chars = p.offset <= text.size() ? text.substr(p.offset, p.length) : "";
    return "kind " + std::to_string(static_cast<int>(p.kind)) + " offset " +
           std::to_string(p.offset) + " length " + std::to_string(p.length) + " (" + shown(chars) +
           ")";
}

bool same(const exprlex::token& a, const exprlex::token& b) {
    return a.kind == b.kind && a.offset == b.offset && a.text == b.text;
}

// Whether the place stands for the lexer's token: the same kind and offset,
// and as many characters of the text as the token came from.
bool stands_for(const token_place& p, const exprlex::token& t, const std::string& text) {
    if (p.kind != t.kind || p.offset != t.offset || p.offset > text.size() ||
        p.length > text.size() - p.offset) {
        return false;
    }
    switch (t.kind) {
        case exprlex::token_kind::error:
            return p.length == std::min<std::size_t>(2, text.size() - p.offset);
        case exprlex::token_kind::string: {
            // The raw body: it resolves to the token's text, and the closing quote follows it.
            std::string body = text.substr(p.offset, p.length);
            exprlex::chars::unescape_in_place(body);
            return body == t.text && p.offset + p.length < text.size() &&
                   text[p.offset + p.length] == '\'';
        }
        default: return p.length == t.text.size();
    }
}

std::string described(const exprlex::token_view& v) {
    return "kind " + std::to_string(static_cast<int>(v.kind)) + " offset " +
           std::to_string(v.offset) + " length " + std::to_string(v.text.size()) + " (" +
           shown(std::string(v.text)) + ")";
}

void print_parting(const std::string& label, const char* peer, std::size_t index,
                   const std::string& expected, const std::string& got,
                   const char* reference = "tokenizer") {
    std::fprintf(stderr, "%s: %s differs from the %s at token %zu\n  %s: %s\n  %s: %s\n",
                 label.c_str(), peer, reference, index, reference, expected.c_str(), peer,
                 got.c_str());
}

}  // namespace

bool peers_agree(const std::string& text, const std::string& label) {
    exprlex::tokenizer lexer;
    const bool ok = lexer.tokenize(text);
    const std::deque<exprlex::token>& want = lexer.tokens();

    std::deque<exprlex::token> owned;
    const bool owned_ok = re2c_tokenize(text, owned);
    const std::size_t common = std::min(want.size(), owned.size());
    for (std::size_t i = 0; i <= common; ++i) {
        if (i == common && want.size() == owned.size()) {
            break;
        }
        if (i == common || !same(want[i], owned[i])) {
            print_parting(label, "re2c_owned", i, i < want.size() ? described(want[i]) : "no token",
                          i < owned.size() ? described(owned[i]) : "no token");
            return false;
        }
    }
    if (owned_ok != ok) {
        std::fprintf(stderr, "%s: re2c_owned returns %d, the tokenizer %d\n", label.c_str(),
                     owned_ok, ok);
        return false;
    }

    place_list places;
    const bool places_ok = re2c_places(text, places);
    const std::vector<token_place>& got = places.places;
    const std::size_t both = std::min(want.size(), got.size());
    for (std::size_t i = 0; i <= both; ++i) {
        if (i == both && want.size() == got.size()) {
            break;
        }
        if (i == both || !stands_for(got[i], want[i], text)) {
            print_parting(label, "re2c_view", i, i < want.size() ? described(want[i]) : "no token",
                          i < got.size() ? described(got[i], text) : "no token");
            return false;
        }
    }
    if (places_ok != ok) {
        std::fprintf(stderr, "%s: re2c_view returns %d, the tokenizer %d\n", label.c_str(),
                     places_ok, ok);
        return false;
    }

    // The scanner, which the view peer is timed against, gives the same views
    // up to the first failure, where the peer stops and the scanner goes on.
    exprlex::scanner scanner(text);
    exprlex::token_view v;
    for (std::size_t i = 0; i <= got.size(); ++i) {
        const bool more = scanner.next(v);
        if (i == got.size() && (!ok || !more)) {
            break;
        }
        if (i == got.size() || !more || v.kind != got[i].kind || v.offset != got[i].offset ||
            v.text.size() != got[i].length) {
            print_parting(label, "re2c_view", i, more ? described(v) : "no token",
                          i < got.size() ? described(got[i], text) : "no token", "scanner");
            return false;
        }
    }
    return true;
}

bool peers_agree_on_random_texts(std::size_t count) {
    // Each character is a few times more likely than in any real text to stand
    // where two rules meet.
    static const char alphabet[] =
        "0123456789..eeE++--'''\\\\\\##//**\n\n  \tab_$<>=!:;&|(?\x7f\x80\xff";
    const std::string letters(alphabet, sizeof alphabet - 1);
    const std::string with_nul = letters + std::string(1, '\0');
    std::uint64_t state = 0x2545f4914f6cdd1dull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::size_t>(state >> 11);
    };
    std::string text;
    for (std::size_t n = 0; n < count; ++n) {
        text.clear();
        for (std::size_t len = next() % 40; len > 0; --len) {
            text += with_nul[next() % with_nul.size()];
        }
        // A copy holds no more than the text and its NUL, so under AddressSanitizer
        // a read past the NUL falls outside the allocation.
        if (!peers_agree(std::string(text), "random text " + shown(text))) {
            return false;
        }
    }
    return true;
}

}  // namespace bench
