// Properties that every run of the tokenizer must have, whatever the text.
// Shared by the fuzz target and the randomized test.
#pragma once

#include <string>

#include "exprlex/exprlex.hpp"

namespace invariants {

// Tokenizes text with reused, a tokenizer that lives across calls, and with
// a fresh one, then checks every property of the two runs. Returns an empty
// string when all hold, otherwise a description of the first that fails.
std::string check_text(const std::string& text, exprlex::tokenizer& reused);

}  // namespace invariants
