// Symbols: a letter, then letters, digits and '_'.
#pragma once

#include "exprlex/chars.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/scanner.hpp"

namespace exprlex {

// Called only on a letter.
inline void scanner::read_symbol(entry& e) noexcept {
    read_symbol(e, cursor_ + 1);
}

// Called only on a letter, with only letters, digits and '_' after it up to from.
inline void scanner::read_symbol(entry& e, const char* from) noexcept {
    const char* start = cursor_;
    // Letters, digits and '_' continue a symbol.
    const char* p = detail::skip_run(from, end_, detail::name_run8,
                                     [](char c) { return chars::is_alnum(c) || c == '_'; });
    cursor_ = p;
    e = {start, static_cast<std::size_t>(p - start), token_kind::symbol, false};
}

}  // namespace exprlex
