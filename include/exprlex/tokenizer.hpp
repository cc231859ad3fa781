// The tokenizer: turns one text into a list of owned tokens, up to the first
// error, in a single forward pass of the scanner.
#pragma once

#include <deque>
#include <string>

#include "exprlex/token.hpp"

namespace exprlex {

/// Turns one text into a list of owned tokens, up to and including the first
/// error token, in a single forward pass of the scanner. One tokenizer can be
/// reused for any number of texts; it is not shared between threads.
class tokenizer {
  public:
    /// A tokenizer in the fresh state: no text, no tokens, a default end token.
    tokenizer();

    /// A fresh tokenizer whose runs have comments and runs of blanks among
    /// their tokens as the options ask, as a scanner with them has (see
    /// scanner); reset keeps them.
    explicit tokenizer(scan_options options);

    /// Returns to the fresh state: no text, no tokens.
    void reset();

    /// Tokenizes the whole text. True when the end of the text was reached
    /// without an error token; false when the last token is an error token.
    /// The text must stay alive and unchanged for the duration of the call.
    bool tokenize(const std::string& text);

    /// The tokens of the last run, in text order.
    const std::deque<token>& tokens() const { return tokens_; }

    /// The end-of-input token of the last run: empty text, offset = text size.
    const token& end_token() const { return end_token_; }

  private:
    // Output of the run.
    std::deque<token> tokens_;
    // Two stored positions into tokens_; reset sets both to the end of the
    // list, and nothing reads them.
    std::deque<token>::const_iterator read_pos_;
    std::deque<token>::const_iterator saved_pos_;
    token end_token_;
    scan_options options_ = scan_options::none;

    // The text of the run, and where its scan stopped.
    const char* text_begin_ = nullptr;
    const char* cursor_ = nullptr;
    const char* text_end_ = nullptr;
};

}  // namespace exprlex
