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

// Appends s as it was written, so that every output line stays readable and
// unambiguous: printable ASCII and every well-formed UTF-8 character as it
// is; line feed, carriage return, tab and backslash as \n, \r, \t and \\;
// every other byte as \xNN: the other control characters, C1's (U+0080 to
// U+009F) among them, and each byte of no well-formed UTF-8 sequence.
void append_escaped(std::string& out, std::string_view s);

// Appends s as the body of a JSON string, whose reader gets its characters:
// every well-formed UTF-8 character as it is, C1's and ASCII's control
// characters escaped, and U+FFFD for each byte of no well-formed sequence.
// True when that replaced no byte, so that the string holds s exactly.
bool append_json_string(std::string& out, std::string_view s);

// Appends the bytes of s as two lowercase hex digits each.
void append_hex(std::string& out, std::string_view s);

// One token as a line of the listing: LINE:COL, the kind's name and the text.
void append_text_token(std::string& out, const exprlex::token& t, exprlex::position pos);

// One token as a JSON object on a line of its own; when its text is not
// UTF-8 throughout, text_bytes gives its exact bytes in hex.
void append_json_token(std::string& out, const exprlex::token& t, exprlex::position pos);

// The JSON object that ends the listing of one input. errors is written only
// when it is given, as in the listing that goes on after errors; input_bytes
// as text_bytes is.
void append_json_summary(std::string& out, std::string_view input, bool ok, std::size_t end_offset,
                         const std::size_t* errors = nullptr);

// Positions of increasing offsets in one text, found in a single pass, the
// columns counted in unit as exprlex::locate counts them.
class line_tracker {
  public:
    explicit line_tracker(std::string_view text,
                          exprlex::text_unit unit = exprlex::text_unit::bytes)
        : text_(text), units_(text, unit), bytes_(unit == exprlex::text_unit::bytes) {}
    // The position of offset, which must not be smaller than the last one asked.
    exprlex::position advance_to(std::size_t offset);

  private:
    std::string_view text_;
    exprlex::unit_map units_;
    bool bytes_;
    std::size_t scanned_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    std::size_t line_start_units_ = 0;
};

// Where a diagnostic points for an error token: the opening quote of an
// unterminated literal, otherwise the token itself; the view's source_begin().
std::size_t error_offset(const exprlex::token& t);

// A compiler-style diagnostic for the error token t, whose error_offset lies
// at pos: "NAME:LINE:COL: error: MESSAGE", the source line as append_escaped
// writes it but with tabs kept, and a caret under the character that holds
// that offset, as many columns of a terminal in as what comes before it
// (an East Asian wide character or an emoji takes two, a combining mark
// none). A line longer than twice around bytes is cut to around bytes on
// each side of the caret, never inside a character.
std::string diagnostic(std::string_view name, std::string_view text, const exprlex::token& t,
                       exprlex::position pos, std::size_t around = 512);

// The same, for a diagnostic that is not part of a pass over the text.
std::string diagnostic(std::string_view name, std::string_view text, const exprlex::token& t);

}  // namespace dump
