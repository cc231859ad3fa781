// How exprlex-dump writes tokens and diagnostics. The playground page builds
// the same code, so both word everything alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "exprlex/exprlex.hpp"

namespace dump {

// The token listed for the view v: the tokenizer's token, except that an error
// at the text's last character holds that character alone, without the NUL
// the tokenizer completes it with, so that every byte listed is a byte of the text.
void assign_listed(exprlex::token& t, const exprlex::token_view& v);

// Appends s so that every output line stays readable and unambiguous:
// line feed, carriage return, tab and backslash as \n, \r, \t and \\, and
// every other byte outside printable ASCII as \xNN.
void append_escaped(std::string& out, std::string_view s);

// Appends s as the body of a JSON string. Bytes 128 to 255 become \u0080 to
// \u00ff, so each code point below 256 stands for one byte of the text and
// the line is valid JSON whatever the bytes.
void append_json_string(std::string& out, std::string_view s);

// One token as a line of the listing: LINE:COL, the kind's name and the text.
void append_text_token(std::string& out, const exprlex::token& t, exprlex::position pos);

// One token as a JSON object on a line of its own.
void append_json_token(std::string& out, const exprlex::token& t, exprlex::position pos);

// The JSON object that ends the listing of one input. errors is written only
// when it is given, as in the listing that goes on after errors.
void append_json_summary(std::string& out, std::string_view input, bool ok, std::size_t end_offset,
                         const std::size_t* errors = nullptr);

// Positions of increasing offsets in one text, found in a single pass.
class line_tracker {
  public:
    explicit line_tracker(std::string_view text) : text_(text) {}
    // The position of offset, which must not be smaller than the last one asked.
    exprlex::position advance_to(std::size_t offset);

  private:
    std::string_view text_;
    std::size_t scanned_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
};

// Where a diagnostic points for an error token: the opening quote of an
// unterminated literal, otherwise the token itself; the view's source_begin().
std::size_t error_offset(const exprlex::token& t);

// A compiler-style diagnostic for the error token t, whose error_offset lies
// at pos: "NAME:LINE:COL: error: MESSAGE", the source line, and a caret
// under the column. A very long line is cut to a window around the caret.
std::string diagnostic(std::string_view name, std::string_view text, const exprlex::token& t,
                       exprlex::position pos);

// The same, for a diagnostic that is not part of a pass over the text.
std::string diagnostic(std::string_view name, std::string_view text, const exprlex::token& t);

}  // namespace dump
