// exprlex: a lexical analyser for arithmetic and logical expression text.
// This is the one header a user includes.
#pragma once

#include "exprlex/chars.hpp"
#include "exprlex/kind_name.hpp"
#include "exprlex/position.hpp"
#include "exprlex/scanner.hpp"
#include "exprlex/text_units.hpp"
#include "exprlex/token.hpp"
#include "exprlex/tokenizer.hpp"
#include "exprlex/version.hpp"
