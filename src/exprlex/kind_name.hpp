// Printable names of token kinds, for diagnostics and dumps.
#pragma once

#include "exprlex/token.hpp"

namespace exprlex {

// The name of a kind: the enumerator's name for a named kind ("symbol",
// "less_equal", ...), the character itself for a lone operator character
// stored under its own code ("+", "("), and "<unknown>" for any other code.
// The text has static storage and never changes.
const char* kind_name(token_kind kind);

}  // namespace exprlex
