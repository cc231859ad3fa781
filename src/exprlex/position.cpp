#include "exprlex/position.hpp"

#include <cstring>

namespace exprlex {

position locate(const std::string& text, std::size_t offset) {
    if (offset > text.size()) {
        offset = text.size();
    }
    const char* const begin = text.data();
    const char* const end = begin + offset;
    position pos;
    const char* line_start = begin;
    for (const char* p = begin; p < end;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lf == nullptr) {
            break;
        }
        p = static_cast<const char*>(lf) + 1;
        line_start = p;
        ++pos.line;
    }
    pos.column = static_cast<std::size_t>(end - line_start) + 1;
    return pos;
}

}  // namespace exprlex
