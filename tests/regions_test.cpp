// Stage 2 of the bulk path: the strings and comments of single blocks,
// against a byte-at-a-time reference of the same masks, with what an earlier
// block left open and what the block leaves open.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/regions.hpp"
#include "lex_check.hpp"

namespace detail = exprlex::detail;
using detail::block_carry;
using detail::comment_kind;
using open_kind = detail::block_carry::open_kind;

namespace regions_test {
namespace {

// What the stage gives for a block, in a form to compare.
struct regions {
    std::uint64_t inside = 0;
    std::uint64_t string_first = 0;
    std::uint64_t string_last = 0;
    std::uint64_t escaped = 0;
    // A string left open before: where it closes, or -1, and its escape.
    int closed_at = -1;
    bool closed_escaped = false;
    bool all_string = false;
    // What is left open: its kind, where it began, and its flags.
    open_kind open = open_kind::nothing;
    int start = 0;
    comment_kind comment = comment_kind::none;
    bool opener_star_next = false;
    bool star_last = false;
    bool escape_next = false;
    bool body_escaped = false;
};

std::string describe(const regions& r) {
    const auto bits = [](std::uint64_t m) {
        std::string s;
        for (unsigned i = 0; i < 64; ++i) {
            s += ((m >> i) & 1) != 0 ? 'x' : '.';
        }
        return s;
    };
    return "inside " + bits(r.inside) + "\nfirst  " + bits(r.string_first) + "\nlast   " +
           bits(r.string_last) + "\nescape " + bits(r.escaped) + "\nclosed at " +
           std::to_string(r.closed_at) + (r.closed_escaped ? " escaped" : "") +
           (r.all_string ? "\nall string" : "") + "\nopen " +
           std::to_string(static_cast<int>(r.open)) + " at " + std::to_string(r.start) +
           " comment " + std::to_string(static_cast<int>(r.comment)) +
           (r.opener_star_next ? " opener-star-next" : "") + (r.star_last ? " star-last" : "") +
           (r.escape_next ? " escape-next" : "") + (r.body_escaped ? " body-escaped" : "");
}

bool operator==(const regions& a, const regions& b) {
    return describe(a) == describe(b);
}

// What a block before this one left open: nothing, or a string, whose body
// holds a backslash when it ends in one.
struct carried {
    bool string = false;
    bool escape_next = false;
    bool escaped = false;
};

// The stage on a block of 65 bytes.
regions by_stage(const std::string& block, carried in) {
    const detail::block_masks m = detail::classify_portable(block.data());
    block_carry carry;
    // A string left open began in an earlier block, before this one.
    const char* before = block.data() - 1;
    if (in.string) {
        carry.open = open_kind::string;
        carry.start = before;
        carry.string = {in.escape_next, in.escaped};
    }
    // The block is all the text, so a comment open at its end stays open.
    const detail::block_regions r = detail::find_regions<detail::portable_path>(
        block.data(), block.data() + block.size(), m, carry, 0);
    regions out;
    out.all_string = r.all_string;
    if (!r.all_string) {
        out.inside = r.inside;
        out.string_first = r.string_first;
        out.string_last = r.string_last;
        out.escaped = r.escaped;
    }
    if (r.closed_string != nullptr) {
        EXPECT_EQ(r.closed_string, before);
        out.closed_at = static_cast<int>(r.closed_at);
        out.closed_escaped = r.closed_escaped;
    }
    out.open = carry.open;
    if (carry.open != open_kind::nothing) {
        out.start = static_cast<int>(carry.start - block.data());
    }
    if (carry.open == open_kind::comment) {
        out.comment = carry.comment.kind;
        out.opener_star_next = carry.comment.opener_star_next;
        out.star_last = carry.comment.star_last;
    }
    if (carry.open == open_kind::string) {
        out.escape_next = carry.string.escape_next;
        out.body_escaped = carry.string.escaped;
    }
    return out;
}

// The reference: the block's bytes one at a time, as the plain scanners
// meet them.
regions by_hand(const std::string& block, carried in) {
    regions out;
    enum class state { outside, string, line, block } at = state::outside;
    int opened = -1;
    bool escape = false;
    bool backslash = false;
    if (in.string) {
        at = state::string;
        escape = in.escape_next;
        backslash = in.escaped;
    }
    for (int i = 0; i < 64; ++i) {
        const char c = block[static_cast<std::size_t>(i)];
        const char next = block[static_cast<std::size_t>(i) + 1];
        const std::uint64_t bit = std::uint64_t{1} << i;
        switch (at) {
            case state::outside:
                if (c == '\'') {
                    at = state::string;
                    opened = i;
                    escape = backslash = false;
                    out.inside |= bit;
                } else if (detail::comment_opens(c, next).kind != comment_kind::none) {
                    at = detail::comment_opens(c, next).kind == comment_kind::line ? state::line
                                                                                   : state::block;
                    opened = i;
                    out.inside |= bit;
                }
                break;
            case state::string:
                out.inside |= bit;
                if (escape) {
                    escape = false;
                } else if (c == '\\') {
                    escape = backslash = true;
                } else if (c == '\'') {
                    if (opened < 0) {
                        out.closed_at = i;
                        out.closed_escaped = backslash;
                    } else {
                        out.string_first |= std::uint64_t{1} << opened;
                        out.string_last |= bit;
                        out.escaped |= std::uint64_t{backslash} << i;
                    }
                    at = state::outside;
                }
                break;
            case state::line:
                out.inside |= bit;
                if (c == '\n') {
                    at = state::outside;
                }
                break;
            case state::block:
                out.inside |= bit;
                // The closer's '/' ends it; the opener's own '*' is no closer's.
                if (c == '/' && i >= opened + 3 && block[static_cast<std::size_t>(i) - 1] == '*') {
                    at = state::outside;
                }
                break;
        }
    }
    if (at == state::string && opened <= 0 && out.string_last == 0 && out.closed_at < 0) {
        // The block holds nothing but a string's body, which may open on its first byte.
        out = regions{};
        out.all_string = true;
    }
    switch (at) {
        case state::outside: break;
        case state::string:
            out.open = open_kind::string;
            out.start = opened < 0 ? -1 : opened;
            out.escape_next = escape;
            out.body_escaped = backslash;
            break;
        case state::line:
        case state::block:
            out.open = open_kind::comment;
            out.start = opened;
            out.comment = at == state::line ? comment_kind::line : comment_kind::block;
            out.opener_star_next = at == state::block && opened == 63;
            out.star_last =
                at == state::block && block[63] == '*' && block[64] == '/' && opened < 62;
            break;
    }
    return out;
}

void expect_same(const std::string& block, carried in) {
    SCOPED_TRACE("block \"" + lex_check::show(block) + "\"" + (in.string ? " in a string" : "") +
                 (in.escape_next ? ", escaped first" : "") + (in.escaped ? ", backslash" : ""));
    const regions stage = by_stage(block, in);
    const regions hand = by_hand(block, in);
    EXPECT_TRUE(stage == hand) << "stage:\n" << describe(stage) << "\nby hand:\n" << describe(hand);
}

// A block of 65 bytes: the text, then filler of no class.
std::string block_of(const std::string& text) {
    std::string b = text.substr(0, 65);
    b.resize(65, 'a');
    return b;
}

TEST(Regions, CarriesInAndOut) {
    const std::string tail = std::string(50, ' ');
    const struct {
        std::string text;
        carried in;
    } rows[] = {
        // Closed in the block, of each kind and beside each other.
        {"'ab' # c\n x /* d */ 'e\\'f' // g\n", {}},
        {"'a#b' '/*' \"'\" \\' ", {}},
        // A string, a line comment and a block comment left open.
        {std::string(40, ' ') + "'open", {}},
        {std::string(40, ' ') + "# open", {}},
        {std::string(40, ' ') + "// open", {}},
        {std::string(40, ' ') + "/* open *", {}},
        // An escape on the block's last byte, and runs of backslashes there.
        {std::string(50, ' ') + "'" + std::string(13, 'x') + "\\", {}},
        {std::string(50, ' ') + "'" + std::string(12, 'x') + "\\\\", {}},
        // A string left open before, with and without a pending escape.
        {"abc' + 'd'", {true}},
        {"'abc' + 'd'", {true, true, true}},
        {"\\'abc' x", {true, true, true}},
        {"\\\\' x", {true}},
        {"x" + tail, {true, false, true}},
        // Openers where a block comment's marks meet: "/*/", "*/*".
        {"/*/ x */ a */*b*/ '", {}},
        {"x */* y */", {}},
        // A block comment whose closer straddles the block's end, and one
        // whose opener does.
        {std::string(62, ' ') + "/*", {}},
        {std::string(63, ' ') + "/*", {}},
        {std::string(60, ' ') + "/* */", {}},
        {std::string(61, ' ') + "/**/", {}},
        {"/*" + std::string(61, ' ') + "*/", {}},
        // Only a string's body, from the first byte.
        {"'" + std::string(70, 'x'), {}},
    };
    for (const auto& r : rows) {
        expect_same(block_of(r.text), r.in);
    }
}

// Random blocks of the bytes that open, close and escape strings and comments.
TEST(Regions, RandomBlocks) {
    std::mt19937 rng(20261225);
    const std::string alphabet = "''\\\\##//**\n\n ax";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int n = 0; n < 20000 && !HasFailure(); ++n) {
        std::string block(65, ' ');
        for (char& c : block) {
            c = alphabet[pick(rng)];
        }
        const int carry = coin(rng);
        // A pending escape means the body so far holds a backslash.
        expect_same(block, {carry != 0, carry == 2, carry >= 2});
    }
}

}  // namespace
}  // namespace regions_test
