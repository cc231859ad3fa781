#include "exprlex/tokenizer.hpp"

#include <cstddef>
#include <cstring>

#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"

namespace exprlex {

tokenizer::tokenizer() {
    reset();
}

void tokenizer::reset() {
    text_begin_ = nullptr;
    cursor_ = nullptr;
    text_end_ = nullptr;
    tokens_.clear();
    read_pos_ = tokens_.end();
    saved_pos_ = tokens_.end();
}

bool tokenizer::tokenize(const std::string& text) {
    text_begin_ = text.data();
    cursor_ = text_begin_;
    text_end_ = text_begin_ + text.size();
    end_token_.assign_operator(token_kind::end_of_input, text_end_, text_end_, text_begin_);
    tokens_.clear();

    while (!at_end(cursor_)) {
        read_next_token();
        // Only the first step can find nothing but blanks and comments.
        if (tokens_.empty()) {
            return true;
        }
        if (tokens_.back().is_failure()) {
            return false;
        }
    }
    return true;
}

void tokenizer::read_next_token() {
    skip_blanks();
    if (at_end(cursor_)) {
        return;
    }
    // Only '#' and '/' can open a comment.
    if (*cursor_ == '#' || *cursor_ == '/') {
        skip_comment();
        if (at_end(cursor_)) {
            return;
        }
    }

    const char c = *cursor_;
    if (chars::is_operator_start(c)) {
        read_operator();
    } else if (chars::is_alpha(c)) {
        read_symbol();
    } else if (chars::is_decimal(c) || c == '.') {
        read_number();
    } else if (c == '\'') {
        read_quoted();
    } else {
        // No scanner claims the character. The token shows it with the one
        // after it, which at the end of the text is the string's closing NUL.
        const char* p = cursor_;
        append([&](token& t) { t.assign_error(token_kind::error, p, p + 2, text_begin_); });
        cursor_ = p + 1;
    }
}

void tokenizer::skip_blanks() {
    const char* p = cursor_;
    // Most tokens are apart by one space or none; stepping over a single space
    // without a branch saves a misprediction on each of them.
    p += !at_end(p) && *p == ' ';
    if (at_end(p) || !chars::is_blank(*p)) {
        cursor_ = p;
        return;
    }
    // A longer run.
    cursor_ = detail::skip_run(p, text_end_, detail::blank_run8, chars::is_blank);
}

void tokenizer::skip_comment() {
    // A whole run of comments and the blanks between them, as a loop so that
    // stack use does not grow with the number of comments.
    for (;;) {
        int mode = 0;
        int increment = 0;
        // An opener needs two characters, so a final '#' or '/' opens nothing.
        if (at_end(cursor_) || at_end(cursor_ + 1)) {
            return;
        }
        if (!comment_opens(cursor_[0], cursor_[1], mode, increment)) {
            return;
        }
        cursor_ = find_closer(cursor_ + increment, mode);
        // An unclosed comment runs silently to the end of the text.
        if (at_end(cursor_)) {
            return;
        }
        cursor_ += mode;
        skip_blanks();
    }
}

const char* tokenizer::find_closer(const char* p, int mode) const {
    // Both closers begin with one known character, which memchr finds fast.
    const char first = mode == 1 ? '\n' : '*';
    for (;;) {
        const void* hit = std::memchr(p, first, static_cast<std::size_t>(text_end_ - p));
        if (hit == nullptr) {
            return text_end_;
        }
        p = static_cast<const char*>(hit);
        // At the last character the look-ahead is the closing NUL, which
        // closes nothing.
        if (comment_closes(p[0], p[1], mode)) {
            return p;
        }
        ++p;
    }
}

bool tokenizer::comment_opens(char c0, char c1, int& mode, int& increment) {
    mode = 0;
    if (c0 == '#') {
        mode = 1;
        increment = 1;
    } else if (c0 == '/' && c1 == '/') {
        mode = 1;
        increment = 2;
    } else if (c0 == '/' && c1 == '*') {
        mode = 2;
        increment = 2;
    }
    return mode != 0;
}

bool tokenizer::comment_closes(char c0, char c1, int mode) {
    return (mode == 1 && c0 == '\n') || (mode == 2 && c0 == '*' && c1 == '/');
}

}  // namespace exprlex
