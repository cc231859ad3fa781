#include "invariants.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "machine_paths.hpp"

namespace invariants {

namespace {

using exprlex::token;
using exprlex::token_kind;
namespace chars = exprlex::chars;

std::string describe(std::size_t index, const token& t, const std::string& what) {
    std::ostringstream os;
    os << "token " << index << " (" << exprlex::kind_name(t.kind) << ", offset " << t.offset << ", "
       << t.text.size() << " chars): " << what;
    return os.str();
}

// Where a gap of blanks and comments that starts at pos ends: the first
// position that is neither, or the end of the text.
std::size_t skip_filler(std::string_view text, std::size_t pos) {
    const std::size_t n = text.size();
    for (;;) {
        while (pos < n && chars::is_blank(text[pos])) {
            ++pos;
        }
        // A comment needs two characters here, so a single one left over is not filler: a text
        // that ends in a lone '#' stops at that '#', not past it.
        if (pos + 1 >= n) {
            return pos;
        }
        if (text[pos] == '#' || (text[pos] == '/' && text[pos + 1] == '/')) {
            const std::size_t lf = text.find('\n', pos + (text[pos] == '#' ? 1 : 2));
            if (lf == std::string_view::npos) {
                return n;
            }
            pos = lf + 1;
        } else if (text[pos] == '/' && text[pos + 1] == '*') {
            const std::size_t close = text.find("*/", pos + 2);
            if (close == std::string_view::npos) {
                return n;
            }
            pos = close + 2;
        } else {
            return pos;
        }
    }
}

// The position of the quote that closes a literal whose body starts at pos.
std::size_t closing_quote(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        // An escaped character is stepped over with its backslash, so an escaped quote does not
        // close. In a\'b' the positions go 0, 1, 3, 4, and 4 is returned. A backslash at the very
        // end takes pos past the size, which ends the loop with npos.
        if (text[pos] == '\\') {
            pos += 2;
        } else if (text[pos] == '\'') {
            return pos;
        } else {
            ++pos;
        }
    }
    return std::string_view::npos;
}

bool stands_at(const std::string& text, const token& t) {
    // The offset is tested first because compare throws std::out_of_range for a start past the
    // end.
    return t.offset <= text.size() && text.compare(t.offset, t.text.size(), t.text) == 0 &&
           t.offset + t.text.size() <= text.size();
}

// Checks one token and returns where its characters end in the text.
std::string check_token(const std::string& text, std::size_t i, const token& t, bool last,
                        std::size_t& span_end) {
    const std::size_t n = text.size();
    if (t.offset >= n) {
        return describe(i, t, "offset outside the text");
    }
    if (t.is_failure() && !last) {
        return describe(i, t, "failure before the last token");
    }
    switch (t.kind) {
        case token_kind::none:
        case token_kind::symbol_error: return describe(i, t, "kind that the lexer never produces");
        case token_kind::error: {
            // An error token carries two characters even when the first ends the text; a NUL then
            // takes the second place. Only the first counts as consumed.
            const char next = t.offset + 1 < n ? text[t.offset + 1] : '\0';
            if (t.text.size() != 2 || t.text[0] != text[t.offset] || t.text[1] != next) {
                return describe(i, t, "error text is not the character and the one after it");
            }
            span_end = t.offset + 1;
            return {};
        }
        case token_kind::string_error: {
            // A quote that is the last character has no body, so the token points at the quote
            // itself: in "a '" that is offset 2 of 3.
            if (t.text == "'" && t.offset == n - 1 && text[t.offset] == '\'') {
                span_end = n;
                return {};
            }
            // Otherwise the token points just past the opening quote and holds the raw rest of the
            // text, backslashes included.
            if (t.offset == 0 || text[t.offset - 1] != '\'' ||
                text.compare(t.offset, std::string::npos, t.text) != 0 ||
                closing_quote(text, t.offset) != std::string::npos) {
                return describe(i, t, "string error is neither a final quote nor an open body");
            }
            span_end = n;
            return {};
        }
        case token_kind::string: {
            if (t.offset == 0 || text[t.offset - 1] != '\'') {
                return describe(i, t, "string does not follow a quote");
            }
            // close is a position in the raw text, while t.text has its escapes resolved. A body
            // written a\nb has 4 raw characters and a token text of 3, so the end of the span must
            // come from close, not from the text's size.
            const std::size_t close = closing_quote(text, t.offset);
            if (close == std::string::npos) {
                return describe(i, t, "string without a closing quote");
            }
            std::string body = text.substr(t.offset, close - t.offset);
            if (t.text.size() > body.size()) {
                return describe(i, t, "string text longer than its raw body");
            }
            if (unescaped_by_hand(body) != t.text) {
                return describe(i, t, "string text is not the cleaned body");
            }
            span_end = close + 1;
            return {};
        }
        default: break;
    }
    if (t.text.empty() || !stands_at(text, t)) {
        return describe(i, t, "text is not the text at its offset");
    }
    span_end = t.offset + t.text.size();
    const char first = t.text[0];
    const char after = span_end < n ? text[span_end] : '\0';
    // & and | come with the symbol kind but are not words, so they go on to the operator test in
    // the last branch.
    if (t.kind == token_kind::symbol && first != '&' && first != '|') {
        if (!chars::is_alpha(first)) {
            return describe(i, t, "symbol does not start with a letter");
        }
        for (char c : t.text) {
            if (!chars::is_alnum(c) && c != '_') {
                return describe(i, t, "symbol holds a character that is not a letter, digit or _");
            }
        }
        if (span_end < n && (chars::is_alnum(after) || after == '_')) {
            return describe(i, t, "symbol is not maximal");
        }
    } else if (t.kind == token_kind::number || t.kind == token_kind::number_error) {
        if (!chars::is_decimal(first) && first != '.') {
            return describe(i, t, "number does not start with a digit or '.'");
        }
        // A number_error may have a digit after it, but a complete number would have had to take
        // that digit in.
        if (t.kind == token_kind::number && span_end < n && chars::is_decimal(after)) {
            return describe(i, t, "number is followed by a digit");
        }
    } else if (!chars::is_operator_start(first) || t.text.size() > 2) {
        return describe(i, t, "operator text is not one or two operator characters");
    }
    return {};
}

std::string check_run(const std::string& text, bool ok, const exprlex::tokenizer& lexer) {
    const std::deque<token>& tokens = lexer.tokens();
    const token& end = lexer.end_token();
    // The end token is kept apart from the others and is required after failing runs too, at the
    // size of the whole text rather than where the failure lies.
    if (end.kind != token_kind::end_of_input || !end.text.empty() || end.offset != text.size()) {
        return "end token is not end_of_input with empty text at the text's size";
    }
    // Looks at the last token only, as check_token rejects a failure that comes earlier. A run
    // without tokens must count as a success.
    if (ok != (tokens.empty() || !tokens.back().is_failure())) {
        return ok ? "true result with a failure last" : "false result without a failure last";
    }
    std::size_t pos = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const token& t = tokens[i];
        // Strings start one before their offset, at the opening quote.
        const bool quoted =
            t.kind == token_kind::string || (t.kind == token_kind::string_error && t.text != "'");
        // An open body can't be just a quote, since that quote would have closed it. So the text
        // "'" marks a final quote, whose offset is already its start.
        const std::size_t start = quoted && t.offset > 0 ? t.offset - 1 : t.offset;
        if (t.offset < pos || skip_filler(text, pos) != start) {
            return describe(i, t, "not preceded by blanks and comments only");
        }
        // pos goes in as span_end, so a check that passes moves it past the token. For "a 'b'",
        // the symbol leaves pos at 1, the gap ends at 2, which is the string's offset 3 less one,
        // and the string leaves pos at 5.
        const std::string problem = check_token(text, i, t, i + 1 == tokens.size(), pos);
        if (!problem.empty()) {
            return problem;
        }
    }
    // After a failure the rest of the text has no tokens, so only a successful run must account
    // for all of it.
    if (ok && skip_filler(text, pos) != text.size()) {
        return "true result, but text after the last token is not blanks and comments";
    }
    return {};
}

bool same_tokens(const std::deque<token>& a, const std::deque<token>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].offset != b[i].offset) {
            return false;
        }
    }
    return true;
}

std::string describe_view(std::size_t index, const exprlex::token_view& v,
                          const std::string& what) {
    std::ostringstream os;
    os << "view " << index << " (" << exprlex::kind_name(v.kind) << ", offset " << v.offset << ", "
       << v.text.size() << " chars): " << what;
    return os.str();
}

// Checks one view against the text: where its construct starts, which must
// be where the gap before it ends, and where the next scan must begin.
std::string check_view(std::string_view text, std::size_t i, const exprlex::token_view& v,
                       std::size_t& start, std::size_t& resume) {
    const std::size_t n = text.size();
    // Testing the offset first keeps n - v.offset from wrapping round. Pointers are compared
    // because a view must lie in the caller's text itself, not in a copy with equal characters.
    if (v.offset >= n || v.text.size() > n - v.offset || v.text.data() != text.data() + v.offset) {
        return describe_view(i, v, "view is not inside the text at its offset");
    }
    if (v.escaped !=
        (v.kind == token_kind::string && v.text.find('\\') != std::string_view::npos)) {
        return describe_view(i, v, "escaped is not set exactly for a string with a backslash");
    }
    start = v.offset;
    resume = v.offset + v.text.size();
    switch (v.kind) {
        case token_kind::error:
            // A view can't hold a NUL that the text lacks, so at the last character it is one long
            // where the token has two. The scan resumes after the first character, so the second
            // is scanned again.
            if (v.text.size() != std::min<std::size_t>(2, n - v.offset)) {
                return describe_view(i, v, "error view is not its character and the next");
            }
            resume = v.offset + 1;
            break;
        case token_kind::string:
            // The quotes lie outside the view: for 'ab' at the start of the text, offset is 1 and
            // size 2, so start becomes 0 and resume 4.
            if (v.offset == 0 || text[v.offset - 1] != '\'' ||
                closing_quote(text, v.offset) != v.offset + v.text.size()) {
                return describe_view(i, v, "string view is not a body between quotes");
            }
            start = v.offset - 1;
            resume = v.offset + v.text.size() + 1;
            break;
        case token_kind::string_error:
            if (v.text == "'" && v.offset == n - 1) {
                resume = n;
                break;
            }
            if (v.offset == 0 || text[v.offset - 1] != '\'' || resume != n ||
                closing_quote(text, v.offset) != std::string_view::npos) {
                return describe_view(i, v,
                                     "string error is neither a final quote nor an open body");
            }
            start = v.offset - 1;
            break;
        case token_kind::none:
        case token_kind::symbol_error: return describe_view(i, v, "kind the scanner never gives");
        default:
            // Only a string's body may be empty; another empty view would leave resume at its own
            // start.
            if (v.text.empty() || v.text.size() > n) {
                return describe_view(i, v, "empty view");
            }
    }
    return {};
}

// One view as a path gives it, with the position after it.
struct seen {
    exprlex::token_view view;
    std::size_t position;
};

std::vector<seen> scan_with(std::string_view text, exprlex::detail::scan_path path,
                            exprlex::scan_options options = exprlex::scan_options::none) {
    exprlex::scanner scanner(text, path, options);
    std::vector<seen> out;
    exprlex::token_view v;
    while (scanner.next(v) && out.size() <= text.size()) {
        out.push_back({v, scanner.position()});
    }
    return out;
}

// Every fast path gives exactly the views of the plain path.
std::string check_paths(std::string_view text,
                        exprlex::scan_options options = exprlex::scan_options::none) {
    using exprlex::detail::scan_path;
    const std::vector<seen> plain = scan_with(text, scan_path::plain, options);
    for (const scan_path path : machine_paths::on_this_machine()) {
        const std::string unsupported = machine_paths::unsupported(path);
        if (!unsupported.empty()) {
            return unsupported;
        }
        const std::vector<seen> fast = scan_with(text, path, options);
        const char* name = machine_paths::name(path);
        for (std::size_t i = 0; i < plain.size() || i < fast.size(); ++i) {
            if (i == plain.size() || i == fast.size()) {
                return std::string("the ") + name + " path gives " + std::to_string(fast.size()) +
                       " views where the plain path gives " + std::to_string(plain.size());
            }
            const exprlex::token_view& a = plain[i].view;
            const exprlex::token_view& b = fast[i].view;
            if (a.kind != b.kind || a.text.data() != b.text.data() ||
                a.text.size() != b.text.size() || a.offset != b.offset || a.escaped != b.escaped ||
                plain[i].position != fast[i].position) {
                return describe_view(
                    i, b,
                    std::string("the ") + name + " path differs from the plain path, which gives " +
                        exprlex::kind_name(a.kind) + " at " + std::to_string(a.offset) + " of " +
                        std::to_string(a.text.size()) + " chars");
            }
        }
    }
    return {};
}

bool same_seen(const seen& a, const seen& b) {
    return a.view.kind == b.view.kind && a.view.text.data() == b.view.text.data() &&
           a.view.text.size() == b.view.text.size() && a.view.escaped == b.view.escaped &&
           a.position == b.position;
}

// The views of a run with both new kinds, less those of the kinds dropped.
std::vector<seen> without(const std::vector<seen>& all, bool drop_comments, bool drop_blanks) {
    std::vector<seen> kept;
    for (const seen& s : all) {
        if ((drop_comments && s.view.kind == token_kind::comment) ||
            (drop_blanks && s.view.kind == token_kind::blank)) {
            continue;
        }
        kept.push_back(s);
    }
    return kept;
}

std::string compare_views(const std::vector<seen>& got, const std::vector<seen>& want,
                          const std::string& what) {
    if (got.size() != want.size()) {
        return what + ": " + std::to_string(got.size()) + " views where there should be " +
               std::to_string(want.size());
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!same_seen(got[i], want[i])) {
            return describe_view(i, got[i].view,
                                 what + ": should be " + exprlex::kind_name(want[i].view.kind) +
                                     " at " + std::to_string(want[i].view.offset) + " of " +
                                     std::to_string(want[i].view.text.size()) + " chars, then " +
                                     std::to_string(want[i].position));
        }
    }
    return {};
}

// Where the comment that opens at pos ends by the rule: before the line feed
// of a line comment, after the "*/" of a block comment, else the text's end.
std::size_t comment_end(std::string_view text, std::size_t pos) {
    if (text[pos] == '/' && text[pos + 1] == '*') {
        const std::size_t close = text.find("*/", pos + 2);
        return close == std::string_view::npos ? text.size() : close + 2;
    }
    return std::min(text.find('\n', pos), text.size());
}

// The views of a run with both new kinds cover the text, each comment and
// each run of blanks by the rule.
std::string check_cover(std::string_view text, const std::vector<seen>& all) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const exprlex::token_view& v = all[i].view;
        if (v.source_begin() != at) {
            return describe_view(i, v,
                                 "begins at " + std::to_string(v.source_begin()) +
                                     " where the one before ends at " + std::to_string(at));
        }
        at = v.source_end();
        if (all[i].position != at) {
            return describe_view(i, v, "the position after it is not its end");
        }
        if (v.kind == token_kind::comment) {
            const bool opens =
                v.text.size() >= 2 && v.offset + 1 < text.size() &&
                (v.text[0] == '#' || (v.text[0] == '/' && (v.text[1] == '/' || v.text[1] == '*')));
            const bool hash_alone = v.text == "#" && v.offset + 1 < text.size();
            if ((!opens && !hash_alone) || comment_end(text, v.offset) != at) {
                return describe_view(i, v, "not a whole comment");
            }
        } else if (v.kind == token_kind::blank) {
            if (!std::all_of(v.text.begin(), v.text.end(), chars::is_blank) ||
                (at < text.size() && chars::is_blank(text[at]))) {
                return describe_view(i, v, "not a whole run of blanks");
            }
        }
    }
    return at == text.size()
               ? std::string()
               : "the views end at " + std::to_string(at) + " of " + std::to_string(text.size());
}

}  // namespace

std::string check_scan_options(std::string_view text) {
    using exprlex::scan_options;
    using exprlex::detail::scan_path;
    for (const scan_options options :
         {scan_options::comments, scan_options::blanks, scan_options::comments_and_blanks}) {
        const std::string problem = check_paths(text, options);
        if (!problem.empty()) {
            return "with options " + std::to_string(static_cast<unsigned>(options)) + ", " +
                   problem;
        }
    }
    const std::vector<seen> all =
        scan_with(text, scan_path::plain, scan_options::comments_and_blanks);
    std::string problem = check_cover(text, all);
    if (problem.empty()) {
        problem = compare_views(scan_with(text, scan_path::plain, scan_options::comments),
                                without(all, false, true), "comments alone");
    }
    if (problem.empty()) {
        problem = compare_views(scan_with(text, scan_path::plain, scan_options::blanks),
                                without(all, true, false), "blanks alone");
    }
    if (problem.empty()) {
        problem = compare_views(without(all, true, true), scan_with(text, scan_path::plain),
                                "less comments and blanks");
    }
    return problem;
}

std::string check_scan(std::string_view text, exprlex::tokenizer& reused) {
    // Once the paths are shown to agree, the checks below need only the plain one.
    std::string problem = check_paths(text);
    if (!problem.empty()) {
        return problem;
    }
    exprlex::scanner scanner(text, exprlex::detail::scan_path::plain);
    std::vector<token> owned;
    bool failed = false;
    std::size_t pos = 0;
    exprlex::token_view v;
    for (std::size_t i = 0; scanner.next(v); ++i) {
        // Each view begins a construct at or after where the last one ended.
        if (i > text.size()) {
            return "more views than characters: the scan does not move forward";
        }
        std::size_t start = 0;
        std::size_t resume = 0;
        problem = check_view(text, i, v, start, resume);
        if (!problem.empty()) {
            return problem;
        }
        if (start < pos || skip_filler(text, pos) != start) {
            return describe_view(i, v, "not preceded by blanks and comments only");
        }
        if (scanner.position() != resume) {
            return describe_view(i, v, "position is not where the next scan begins");
        }
        if (v.source_begin() != start || v.source_end() != resume) {
            return describe_view(i, v, "source span is not the bytes the token was scanned from");
        }
        pos = resume;
        // The scanner goes on after a failure but the tokenizer does not, so collecting ends with
        // the first failure, which is itself included.
        if (!failed) {
            owned.emplace_back().assign_view(v);
            failed = v.is_failure();
        }
    }
    // Unlike in check_run, this must hold after failures too.
    if (skip_filler(text, pos) != text.size() || scanner.position() != text.size()) {
        return "the text after the last view is not blanks and comments";
    }

    // The tokenizer takes a std::string; its tokens are the views owned.
    const bool ok = reused.tokenize(std::string(text));
    // ok must be the opposite of failed, so equal values are the mismatch.
    if (ok == failed) {
        return "tokenize's result disagrees with the views";
    }
    if (!same_tokens(std::deque<token>(owned.begin(), owned.end()), reused.tokens())) {
        return "the views, owned, are not the tokens that tokenize gives";
    }
    return {};
}

std::string check_text(const std::string& text, exprlex::tokenizer& reused) {
    const bool ok = reused.tokenize(text);
    std::string problem = check_run(text, ok, reused);
    if (!problem.empty()) {
        return problem;
    }
    // A fresh tokenizer has no earlier text behind it, so state left over in reused shows as a
    // difference between the two.
    exprlex::tokenizer fresh;
    if (fresh.tokenize(text) != ok || !same_tokens(fresh.tokens(), reused.tokens())) {
        return "a fresh tokenizer gives another result than a reused one";
    }
    // The whole text serves as a body here, so escapes are tried even where the text has no string
    // literal.
    std::string copy = text;
    chars::unescape_in_place(copy);
    if (copy != unescaped_by_hand(text)) {
        return "unescape_in_place does not resolve the text by the rule";
    }
    return {};
}

std::string unescaped_by_hand(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\') {
            // Moves on to the escaped character, so the loop's own step does not read it again. Of
            // two backslashes and an n, the pair gives one backslash and the n stays a plain n.
            if (++i == body.size()) {
                break;
            }
            c = body[i] == 'n' ? '\n' : body[i] == 'r' ? '\r' : body[i] == 't' ? '\t' : body[i];
        }
        out += c;
    }
    return out;
}

}  // namespace invariants
