// How exprlex-dump writes tokens and diagnostics.
#pragma once

#include <cstddef>
#include <string>

#include "exprlex/exprlex.hpp"

namespace dump {

// Appends s so that every output line stays readable and unambiguous:
// line feed, carriage return, tab and backslash as \n, \r, \t and \\, and
// every other byte outside printable ASCII as \xNN.
void append_escaped(std::string& out, const std::string& s);

// Appends s as the body of a JSON string. Bytes 128 to 255 become \u0080 to
// \u00ff, so each code point below 256 stands for one byte of the text and
// the line is valid JSON whatever the bytes.
void append_json_string(std::string& out, const std::string& s);

// Positions of increasing offsets in one text, found in a single pass.
class line_tracker {
  public:
    explicit line_tracker(const std::string& text) : text_(text) {}
    // The position of offset, which must not be smaller than the last one asked.
    exprlex::position advance_to(std::size_t offset);

  private:
    const std::string& text_;
    std::size_t scanned_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
};

// The diagnostic message for an error token's kind.
const char* error_message(exprlex::token_kind kind);

// Where a diagnostic points for an error token: the opening quote of an
// unterminated literal, otherwise the token itself.
std::size_t error_offset(const exprlex::token& t);

// A compiler-style diagnostic: "NAME:LINE:COL: error: MESSAGE", the source
// line, and a caret under the column.
std::string diagnostic(const std::string& name, const std::string& text, const exprlex::token& t);

}  // namespace dump
