// Symbols: a letter, then letters, digits and '_'.
#pragma once

#include "exprlex/chars.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/runs.hpp"

namespace exprlex {
namespace detail {

// Called only on a letter, with only letters, digits and '_' after it up to
// from, which the scan takes on from.
inline batch_entry read_symbol(cursor& c, const char* from) noexcept {
    const char* start = c.p;
    c.p =
        skip_run(from, c.end, name_run8, [](char ch) { return chars::is_alnum(ch) || ch == '_'; });
    return batch_entry::of(start, static_cast<std::size_t>(c.p - start), token_kind::symbol);
}

// Called only on a letter.
inline batch_entry read_symbol(cursor& c) noexcept {
    return read_symbol(c, c.p + 1);
}

}  // namespace detail
}  // namespace exprlex
