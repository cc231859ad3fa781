#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a letter.
void tokenizer::read_symbol() {
    const char* start = cursor_;
    // Letters, digits and '_' continue a symbol.
    const char* p = detail::skip_run(cursor_ + 1, text_end_, detail::name_run8,
                                     [](char c) { return chars::is_alnum(c) || c == '_'; });
    cursor_ = p;
    append([&](token& t) { t.assign_symbol(start, p, text_begin_); });
}

}  // namespace exprlex
