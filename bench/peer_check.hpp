// Whether the re2c peers give exactly the lexer's tokens on a text.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Compares both peers with exprlex::tokenizer on the text, and the view peer
// with exprlex::scanner too. On the first difference it prints, under the
// label, the token where they part and returns false.
bool peers_agree(const std::string& text, const std::string& label);

// Compares them on count seeded random short texts, dense in the characters
// where the rules meet (exponents, signs, escapes, comment openers, NUL, the
// end of the text).
bool peers_agree_on_random_texts(std::size_t count);

}  // namespace bench
