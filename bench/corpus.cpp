/*
 * Builds a text by appending random pieces to one string until it reaches the wanted size.
 * make_corpus picks the piece function by name, seeds one generator, and hands that generator and
 * the string down to the small writers of names, numbers, literals and comments. They all draw
 * from the same sequence, so adding, dropping or reordering a single draw changes the rest of the
 * text.
 */
#include "corpus.hpp"

#include <cstdint>
#include <stdexcept>

namespace bench {

namespace {

// A small fixed generator, so that every platform builds the same texts.
class rng {
  public:
    // The seed must not be zero: the shifts and xors in next() would keep the state at zero for
    // good.
    explicit rng(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // Bits 11 to 42 of the state are returned; the cast drops those above.
        return static_cast<std::uint32_t>(state_ >> 11);
    }
    // Uniform enough in [0, n) for benchmark texts.
    std::size_t below(std::size_t n) { return next() % n; }
    // below(100) gives 0 to 99, so 0 percent never holds and 100 always does; a draw is used
    // either way.
    bool chance(std::size_t percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

// The order matters: longsym_piece and blanks_piece draw from the first eight entries only, all
// single characters.
const char* const operators[] = {"+",  "-",  "*",  "/",  "^",  "<", ">",  "=",  ",",
                                 "%",  ":",  "?",  "&",  "|",  ";", "<=", ">=", "<>",
                                 "!=", "==", ":=", "<<", ">>", "[", "]",  "{",  "}"};

void identifier(rng& r, std::string& out, std::size_t min_len, std::size_t max_len) {
    static const char first[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char rest[] = "abcdefghijklmnopqrstuvwxyz_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Both bounds are included: 16 and 40 give 16 + below(25), so 16 to 40. One character is
    // written in any case, so min_len should be at least 1.
    const std::size_t len = min_len + r.below(max_len - min_len + 1);
    // The - 1 keeps the array's closing NUL out of the draw.
    out += first[r.below(sizeof first - 1)];
    for (std::size_t i = 1; i < len; ++i) {
        out += rest[r.below(sizeof rest - 1)];
    }
}

void digits(rng& r, std::string& out, std::size_t max_len) {
    for (std::size_t n = 1 + r.below(max_len); n > 0; --n) {
        out += static_cast<char>('0' + r.below(10));
    }
}

// Integers, decimals, leading and trailing points, exponents with and without signs.
void number(rng& r, std::string& out) {
    // Three of the eight cases are plain integers, and each other form has one. The last gives
    // texts such as 7.25e-3.
    switch (r.below(8)) {
        case 0:
        case 1:
        case 2: digits(r, out, 4); break;
        case 3:
            digits(r, out, 3);
            out += '.';
            digits(r, out, 3);
            break;
        case 4:
            out += '.';
            digits(r, out, 3);
            break;
        case 5:
            digits(r, out, 2);
            out += '.';
            break;
        case 6:
            digits(r, out, 2);
            out += r.chance(50) ? 'e' : 'E';
            digits(r, out, 2);
            break;
        default:
            digits(r, out, 1);
            out += '.';
            digits(r, out, 2);
            out += 'e';
            out += r.chance(50) ? '+' : '-';
            digits(r, out, 2);
            break;
    }
}

void string_literal(rng& r, std::string& out, std::size_t escape_percent) {
    static const char* const escapes[] = {"\\n", "\\t", "\\r", "\\'", "\\\\", "\\q"};
    out += '\'';
    // Runs 2 to 15 rounds. Quotes and backslashes come only from whole escapes, so the body cannot
    // end the literal early.
    for (std::size_t n = 2 + r.below(14); n > 0; --n) {
        if (r.chance(escape_percent)) {
            out += escapes[r.below(6)];
        } else {
            out += static_cast<char>('a' + r.below(26));
            if (r.chance(15))
                out += ' ';
        }
    }
    out += '\'';
}

void comment(rng& r, std::string& out) {
    // The two line comments carry their own newline, without which they would swallow the code
    // after them.
    switch (r.below(3)) {
        case 0: out += " # note on this line\n"; break;
        case 1: out += " // the next term matters\n"; break;
        default: out += " /* inline remark */ "; break;
    }
}

void spacing(rng& r, std::string& out) {
    // 45 percent nothing, 50 percent a space, 5 percent a newline.
    const std::size_t p = r.below(100);
    if (p < 45)
        return;
    out += p < 95 ? " " : "\n";
}

// A term of the realistic mix.
void term(rng& r, std::string& out) {
    // Shares are 50 names, 32 numbers, 8 strings and 10 bracketed pairs in a hundred.
    const std::size_t p = r.below(100);
    if (p < 50) {
        identifier(r, out, 1, 8);
    } else if (p < 82) {
        number(r, out);
    } else if (p < 90) {
        string_literal(r, out, r.chance(50) ? 20 : 0);
    } else {
        out += r.chance(50) ? "(" : "!(";
        identifier(r, out, 1, 6);
        out += r.chance(50) ? " + " : "*";
        number(r, out);
        out += ")";
    }
}

void expr_piece(rng& r, std::string& out) {
    term(r, out);
    if (r.chance(4))
        comment(r, out);
    spacing(r, out);
    // No term starts with a slash or a star, so a "/" here cannot open a comment even when no
    // space follows.
    out += operators[r.below(sizeof operators / sizeof operators[0])];
    spacing(r, out);
}

void longsym_piece(rng& r, std::string& out) {
    identifier(r, out, 16, 40);
    out += r.chance(50) ? " " : "";
    out += operators[r.below(8)];
    out += " ";
}

void strings_piece(rng& r, std::string& out) {
    string_literal(r, out, r.chance(50) ? 25 : 0);
    out += r.chance(70) ? ", " : " + ";
}

void comments_piece(rng& r, std::string& out) {
    for (std::size_t n = 1 + r.below(3); n > 0; --n)
        comment(r, out);
    identifier(r, out, 1, 6);
    out += " = ";
    number(r, out);
    out += r.chance(50) ? ";" : "\n";
}

void numbers_piece(rng& r, std::string& out) {
    number(r, out);
    // Both separators hold a space, so neighbouring numbers stay apart.
    out += r.chance(60) ? " " : ", ";
}

// Layout whitespace: alignment runs of spaces, and line breaks followed by
// indentation of spaces or tabs.
void blanks_piece(rng& r, std::string& out) {
    switch (r.below(4)) {
        case 0: out.append(8 + r.below(56), ' '); break;
        case 1:
            out += '\n';
            out.append(4 * (1 + r.below(10)), ' ');
            break;
        case 2:
            out += "\r\n";
            out.append(1 + r.below(6), '\t');
            break;
        default:
            out += " \n\n";
            out.append(2 + r.below(30), ' ');
            break;
    }
    r.chance(50) ? identifier(r, out, 1, 3) : digits(r, out, 2);
    out += ' ';
    // No blank is needed after the operator, as the next piece, or the closing term, starts with
    // whitespace.
    out += operators[r.below(8)];
}

}  // namespace

const std::vector<std::string>& corpus_names() {
    static const std::vector<std::string> names = {"expr",    "longsym", "strings",   "comments",
                                                   "numbers", "blanks",  "late_error"};
    return names;
}

std::string make_corpus(const std::string& name, std::size_t size, unsigned variant) {
    void (*piece)(rng&, std::string&) = nullptr;
    if (name == "expr" || name == "late_error")
        piece = expr_piece;
    else if (name == "longsym")
        piece = longsym_piece;
    else if (name == "strings")
        piece = strings_piece;
    else if (name == "comments")
        piece = comments_piece;
    else if (name == "numbers")
        piece = numbers_piece;
    else if (name == "blanks")
        piece = blanks_piece;
    else
        throw std::invalid_argument("unknown corpus: " + name);

    // Seeded from the name and the variant, so each text is the same on every
    // run and platform.
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (unsigned char c : name) {
        seed = (seed ^ c) * 0x100000001b3ull;
    }
    // Variant 0 leaves the seed as the name alone made it.
    if (variant != 0) {
        seed = (seed ^ variant) * 0x100000001b3ull;
    }
    rng r(seed);
    std::string out;
    // The spare room is for the last piece, which may run past size, and for the ending.
    out.reserve(size + 128);
    while (out.size() < size) {
        piece(r, out);
    }
    // Close on a term so that no text ends on an operator waiting for one.
    out += " 1";
    if (name == "late_error") {
        // The error stands last, so a lexer has the whole text to get through first. The name is
        // part of the seed, so the text before it differs from that of expr.
        out += " $";
    }
    return out;
}

}  // namespace bench
