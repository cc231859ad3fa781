#include "exprlex/tokenizer.hpp"

#include "exprlex/scanner.hpp"

namespace exprlex {

tokenizer::tokenizer() {
    reset();
}

tokenizer::tokenizer(scan_options options) : options_(options) {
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

#if defined(__GNUC__) || defined(__clang__)
__attribute__((aligned(64)))
#endif
bool tokenizer::tokenize(const std::string& text) {
    text_begin_ = text.data();
    cursor_ = text_begin_;
    text_end_ = text_begin_ + text.size();
    end_token_.assign_operator(token_kind::end_of_input, text_end_, text_end_, text_begin_);
    tokens_.clear();

    scanner scan(text, options_);
    token_view v;
    bool ok = true;
    while (ok && scan.next(v)) {
        // Each token is made in place at the back of the list. Should its
        // text run out of memory, the half-made token is taken back.
        token& t = tokens_.emplace_back();
        try {
            t.assign_view(v);
        } catch (...) {
            tokens_.pop_back();
            throw;
        }
        // The first error token ends the run.
        ok = !v.is_failure();
    }
    cursor_ = text_begin_ + scan.position();
    return ok;
}

}  // namespace exprlex
