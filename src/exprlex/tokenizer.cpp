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
    // The end token's text is always empty.
    end_token_.kind = token_kind::end_of_input;
    end_token_.offset = text.size();

    // The tokens of the last run are written over in place, so that their
    // storage serves again; those left over are taken off the end.
    scanner scan(text, options_);
    token_view v;
    bool ok = true;
    std::size_t made = 0;
    auto reused = tokens_.begin();
    while (ok && scan.next(v)) {
        try {
            if (reused != tokens_.end()) {
                // A string that once held a long token is let go.
                if (reused->text.capacity() > 4 * v.text.size() + 64) {
                    reused->text = std::string();
                }
                (reused++)->assign_view(v);
            } else {
                // Made in place at the back of the list; should its text run
                // out of memory, the half-made token is taken back.
                tokens_.emplace_back().assign_view(v);
                reused = tokens_.end();
            }
        } catch (...) {
            tokens_.resize(made);
            throw;
        }
        ++made;
        // The first error token ends the run.
        ok = !v.is_failure();
    }
    if (made != tokens_.size()) {
        tokens_.resize(made);
    }
    cursor_ = text_begin_ + scan.position();
    return ok;
}

}  // namespace exprlex
