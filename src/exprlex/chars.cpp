#include "exprlex/chars.hpp"

#include <cstddef>

namespace exprlex {
namespace chars {

namespace {

// The character an escape pair stands for.
char escaped(char c) {
    switch (c) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return c;
    }
}

}  // namespace

void unescape_in_place(std::string& s) {
    // One pass with a read and a write position; the write side never overtakes
    // the read side, so no second buffer is needed.
    auto itr1 = s.begin();
    auto itr2 = s.begin();
    const auto end = s.end();
    std::size_t removed_count = 0;
    while (itr1 != end) {
        if (*itr1 == '\\') {
            ++removed_count;
            if (++itr1 == end) {
                break;
            }
            // The second backslash of a pair is copied as a plain character.
            if (*itr1 != '\\') {
                *itr1 = escaped(*itr1);
            }
        }
        if (itr1 != itr2) {
            *itr2 = *itr1;
        }
        ++itr1;
        ++itr2;
    }
    s.resize(s.size() - removed_count);
}

}  // namespace chars
}  // namespace exprlex
