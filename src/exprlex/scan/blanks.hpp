// Blanks: the characters that only separate tokens.
#pragma once

#include "exprlex/chars.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/runs.hpp"

namespace exprlex {
namespace detail {

// Moves c past a run of blanks, if it stands on one.
inline void skip_blanks(cursor& c) noexcept {
    const char* p = c.p;
    // Most tokens are apart by one space or none; stepping over a single space
    // without a branch saves a misprediction on each of them.
    p += !c.at_end(p) && *p == ' ';
    if (c.at_end(p) || !chars::is_blank(*p)) {
        c.p = p;
        return;
    }
    // A longer run.
    c.p = skip_run(p, c.end, blank_run8, chars::is_blank);
}

// Called only on a blank: the run of blanks from there, as a token.
inline batch_entry read_blanks(cursor& c) noexcept {
    const char* start = c.p;
    c.p = skip_run(start + 1, c.end, blank_run8, chars::is_blank);
    return batch_entry::of(start, static_cast<std::size_t>(c.p - start), token_kind::blank);
}

}  // namespace detail
}  // namespace exprlex
