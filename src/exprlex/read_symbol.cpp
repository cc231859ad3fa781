#include <utility>

#include "exprlex/chars.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a letter.
void tokenizer::read_symbol() {
    const char* start = cursor_;
    // Letters, digits and '_' continue a symbol; the first letter is always taken.
    while (!at_end(cursor_) && (chars::is_alnum(*cursor_) || *cursor_ == '_')) {
        ++cursor_;
    }
    token t;
    t.assign_symbol(start, cursor_, text_begin_);
    tokens_.push_back(std::move(t));
}

}  // namespace exprlex
