// The tokenizer: turns one text into a list of tokens in a single forward pass.
#pragma once

#include <deque>
#include <string>

#include "exprlex/token.hpp"

namespace exprlex {

class tokenizer {
  public:
    tokenizer();

    // Returns to the fresh state: no text, no tokens.
    void reset();

    // Tokenizes the whole text. True when the end of the text was reached
    // without an error token; false when the last token is an error token.
    // The text must stay alive and unchanged for the duration of the call.
    bool tokenize(const std::string& text);

    // The tokens of the last run, in text order.
    const std::deque<token>& tokens() const { return tokens_; }

    // The end-of-input token of the last run: empty text, offset = text size.
    const token& end_token() const { return end_token_; }

  private:
    // One step: skips blanks and comments, then appends at most one token.
    void read_next_token();

    // Skippers: move the cursor over blanks, and over runs of comments.
    void skip_blanks();
    void skip_comment();
    // Where the closer of a comment of the given mode starts, or the end of the text.
    const char* find_closer(const char* p, int mode) const;

    // Scanners; each appends exactly one token and leaves the cursor after it.
    void read_operator();
    void read_symbol();
    void read_number();
    void read_quoted();

    bool at_end(const char* p) const { return p == text_end_; }

    // Appends one token, filled in place at the back of the list by one setter.
    // Should the setter run out of memory, the half-made token is taken back.
    template <typename Setter>
    void append(Setter&& set) {
        token& t = tokens_.emplace_back();
        try {
            set(t);
        } catch (...) {
            tokens_.pop_back();
            throw;
        }
    }

    static bool comment_opens(char c0, char c1, int& mode, int& increment);
    static bool comment_closes(char c0, char c1, int mode);

    // Output of the run.
    std::deque<token> tokens_;
    // Two stored positions into tokens_; reset sets both to the end of the
    // list, and nothing reads them.
    std::deque<token>::const_iterator read_pos_;
    std::deque<token>::const_iterator saved_pos_;
    token end_token_;

    // Position in the caller's text; the text itself is never copied. The
    // scanning loops walk a local copy of cursor_ and store it back once,
    // since a store through the member could alias the characters they read.
    const char* text_begin_ = nullptr;
    const char* cursor_ = nullptr;
    const char* text_end_ = nullptr;
};

}  // namespace exprlex
