#include "exprlex/position.hpp"

#include <algorithm>
#include <cstring>

namespace exprlex {

position locate(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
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

namespace {

// The column of offset in unit, counted from the start of its line, which
// begins column bytes before it.
position in_unit(std::string_view text, std::size_t offset, position at, text_unit unit) {
    const std::size_t start = std::min(offset, text.size()) - (at.column - 1);
    unit_map map(text.substr(start), unit);
    at.column = map(offset - start) + 1;
    return at;
}

}  // namespace

position locate(std::string_view text, std::size_t offset, text_unit unit) {
    return in_unit(text, offset, locate(text, offset), unit);
}

line_index::line_index(std::string_view text) : text_(text) {
    starts_.push_back(0);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lf == nullptr) {
            break;
        }
        p = static_cast<const char*>(lf) + 1;
        starts_.push_back(static_cast<std::size_t>(p - begin));
    }
}

position line_index::locate(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    // The last line that starts at or before the offset.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(after - starts_.begin());
    return position{line, offset - starts_[line - 1] + 1};
}

position line_index::locate(std::size_t offset, text_unit unit) const {
    return in_unit(text_, offset, locate(offset), unit);
}

std::string_view line_index::line(std::size_t number) const {
    if (number == 0 || number > starts_.size()) {
        return {};
    }
    const std::size_t start = starts_[number - 1];
    // Every line but the last ends just before the next one's start, at its line feed.
    const std::size_t end = number < starts_.size() ? starts_[number] - 1 : text_.size();
    return text_.substr(start, end - start);
}

}  // namespace exprlex
