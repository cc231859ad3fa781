// Printable names of token kinds and messages of failures, for diagnostics and dumps.
#pragma once

#include "exprlex/token.hpp"

namespace exprlex {

/// The name of a kind: the enumerator's name for a named kind ("symbol",
/// "less_equal", ...), the character itself for a lone operator character
/// stored under its own code ("+", "("), and "<unknown>" for any other code.
/// The text has static storage and never changes.
const char* kind_name(token_kind kind);

/// The message that reports a failure kind: "unrecognised character",
/// "malformed symbol", "malformed number" or "unterminated string literal";
/// an empty text for a kind that is no failure. Static storage, as above.
const char* error_message(token_kind kind);

/// The family of a kind, which highlighters and editors colour by: "error"
/// for the failure kinds, "number", "symbol" ('&' and '|' too), "string",
/// "comment", "blank", and "operator" for every other kind a token can have,
/// ';' among them; an empty
/// text for none and for a code no token has. Static storage, as above.
const char* kind_family(token_kind kind);

}  // namespace exprlex
