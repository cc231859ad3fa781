#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/tokenizer.hpp"

namespace exprlex {

// Called only on a letter.
void tokenizer::read_symbol() {
    const char* start = cursor_;
    const char* p = cursor_ + 1;
    // Letters, digits and '_' continue a symbol: eight at a time while eight
    // remain, then one by one.
    for (;;) {
        if (text_end_ - p < 8) {
            while (!at_end(p) && (chars::is_alnum(*p) || *p == '_')) {
                ++p;
            }
            break;
        }
        const std::size_t n = detail::name_run8(p);
        p += n;
        if (n < 8) {
            break;
        }
    }
    cursor_ = p;
    append([&](token& t) { t.assign_symbol(start, p, text_begin_); });
}

}  // namespace exprlex
