// Properties that every run of the tokenizer must have, whatever the text.
// Shared by the fuzz target and the randomized test.
#pragma once

#include <string>
#include <string_view>

#include "exprlex/exprlex.hpp"

namespace invariants {

// Tokenizes text with reused, a tokenizer that lives across calls, and with
// a fresh one, then checks every property of the two runs. Returns an empty
// string when all hold, otherwise a description of the first that fails.
std::string check_text(const std::string& text, exprlex::tokenizer& reused);

// Scans text, which need not end in a NUL, and checks every property of the
// views: the scan ends, each view lies in the text after the last, only
// blanks and comments lie between them, up to the first failure they are,
// once owned, the tokens that tokenize gives, and every path of the scanner
// that this machine can take gives the same views and positions. Returns an
// empty string when all hold, otherwise a description of the first that fails.
std::string check_scan(std::string_view text, exprlex::tokenizer& reused);

// Scans text on every path with each choice of comments and blanks as
// tokens, and checks what they add: with both, the tokens cover every byte
// exactly once, in order, each comment is one by the rule and no run of
// blanks is split; with one, the tokens are those of both less the other
// kind; without the new kinds, they are the views of a scan without options;
// every path gives the views and positions of the plain path. Returns an
// empty string when all hold, otherwise a description of the first that fails.
std::string check_scan_options(std::string_view text);

// A string body's value by the rule, one character at a time: a backslash and
// the character after it are one character, n, r and t standing for their
// codes, and a last lone backslash is dropped. Independent of the library's
// own resolving, which the checks hold against it.
std::string unescaped_by_hand(std::string_view body);

}  // namespace invariants
