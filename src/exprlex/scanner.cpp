#include "exprlex/scanner.hpp"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "exprlex/chars.hpp"
#include "exprlex/detail/blocks.hpp"
#include "exprlex/detail/words.hpp"
#include "exprlex/scan/read_blocks.hpp"
#include "exprlex/scan/read_number.hpp"
#include "exprlex/scan/read_operator.hpp"
#include "exprlex/scan/read_quoted.hpp"
#include "exprlex/scan/read_symbol.hpp"

namespace exprlex {

namespace {

// Every kind a token can have fits in the seven bits an entry keeps for it:
// the operators' kinds are their own codes, all below 128, and greater is the
// largest of the named kinds.
constexpr bool kinds_fit_entries() noexcept {
    for (unsigned c = 0; c < 256; ++c) {
        if (static_cast<std::uint64_t>(operator_kind(static_cast<char>(c))) >=
            (std::uint64_t{1} << (64 - detail::entry_kind_shift))) {
            return false;
        }
    }
    return static_cast<std::uint64_t>(token_kind::greater) <
           (std::uint64_t{1} << (64 - detail::entry_kind_shift));
}
static_assert(kinds_fit_entries(), "a token kind does not fit in a batch entry");

using bulk_reader = unsigned (*)(scanner& s, unsigned n) noexcept;

bulk_reader reader_for(detail::scan_path path) noexcept {
    switch (path) {
        case detail::scan_path::plain: return nullptr;
        case detail::scan_path::blocks: return detail::bulk_access::portable;
#ifdef EXPRLEX_X86_BLOCKS
        case detail::scan_path::sse2: return detail::bulk_access::sse2;
        case detail::scan_path::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")
                       ? detail::bulk_access::avx2
                       : nullptr;
#else
        default: return nullptr;
#endif
    }
    return nullptr;
}

// The fastest path this machine supports.
detail::scan_path best_path() noexcept {
#ifdef EXPRLEX_X86_BLOCKS
    if (reader_for(detail::scan_path::avx2) != nullptr) {
        return detail::scan_path::avx2;
    }
    return detail::scan_path::sse2;
#else
    return detail::scan_path::blocks;
#endif
}

std::atomic<detail::scan_path>& chosen_path() noexcept {
    static std::atomic<detail::scan_path> path{best_path()};
    return path;
}

}  // namespace

namespace detail {

bool path_supported(scan_path path) noexcept {
    return path == scan_path::plain || reader_for(path) != nullptr;
}

scan_path default_scan_path() noexcept {
    return chosen_path().load(std::memory_order_relaxed);
}

bool set_scan_path(scan_path path) noexcept {
    if (!path_supported(path)) {
        return false;
    }
    chosen_path().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace detail

scanner::scanner(std::string_view text, detail::scan_path path) noexcept
    : begin_(text.data()),
      end_(text.data() + text.size()),
      read_bulk_(reader_for(path)),
      cursor_(text.data()) {}

scanner& scanner::operator=(const scanner& other) noexcept {
    begin_ = other.begin_;
    end_ = other.end_;
    read_bulk_ = other.read_bulk_;
    cursor_ = other.cursor_;
    // Only the tokens still waiting are worth copying, to the same places.
    for (unsigned i = other.head_; i < other.count_; ++i) {
        batch_[i] = other.batch_[i];
    }
    if (other.head_ > 0) {
        // The position after the last token handed out is derived from it.
        batch_[other.head_ - 1] = other.batch_[other.head_ - 1];
    }
    head_ = other.head_;
    count_ = other.count_;
    batch_position_ = other.batch_position_;
    return *this;
}

std::size_t scanner::position() const noexcept {
    if (head_ == 0) {
        return batch_position_;
    }
    // Just after the characters the last token was scanned from.
    const entry& e = batch_[head_ - 1];
    const token_view last{e.kind(), std::string_view(e.first, e.length()),
                          static_cast<std::size_t>(e.first - begin_), e.escaped()};
    return last.source_end();
}

bool scanner::refill() noexcept {
    batch_position_ = position();
    head_ = 0;
    unsigned n = 0;
    if (read_bulk_ != nullptr &&
        end_ - cursor_ >= static_cast<std::ptrdiff_t>(detail::block_reach)) {
        n = read_bulk_(*this, 0);
    }
    // The last characters, and all of them on the plain path.
    if (read_bulk_ == nullptr ||
        end_ - cursor_ < static_cast<std::ptrdiff_t>(detail::block_reach)) {
        while (n < batch_size && !at_end(cursor_) && read_next_token(batch_[n])) {
            ++n;
        }
    }
    count_ = n;
    if (n == 0) {
        // Only blanks and comments were left.
        batch_position_ = static_cast<std::size_t>(end_ - begin_);
    }
    return n != 0;
}

bool scanner::read_next_token(entry& e) noexcept {
    skip_blanks();
    if (at_end(cursor_)) {
        return false;
    }
    // Only '#' and '/' can open a comment.
    if (*cursor_ == '#' || *cursor_ == '/') {
        skip_comment();
        if (at_end(cursor_)) {
            return false;
        }
    }

    const char c = *cursor_;
    if (chars::is_operator_start(c)) {
        read_operator(e);
    } else if (chars::is_alpha(c)) {
        read_symbol(e);
    } else if (chars::is_decimal(c) || c == '.') {
        read_number(e);
    } else if (c == '\'') {
        read_quoted(e);
    } else {
        // No scanner claims the character. The token shows it with the one
        // after it, when there is one, and scanning goes on at that one.
        const char* p = cursor_;
        e = {p, at_end(p + 1) ? 1u : 2u, token_kind::error, false};
        cursor_ = p + 1;
    }
    return true;
}

void scanner::skip_blanks() noexcept {
    const char* p = cursor_;
    // Most tokens are apart by one space or none; stepping over a single space
    // without a branch saves a misprediction on each of them.
    p += !at_end(p) && *p == ' ';
    if (at_end(p) || !chars::is_blank(*p)) {
        cursor_ = p;
        return;
    }
    // A longer run.
    cursor_ = detail::skip_run(p, end_, detail::blank_run8, chars::is_blank);
}

void scanner::skip_comment() noexcept {
    // A whole run of comments and the blanks between them, as a loop so that
    // stack use does not grow with the number of comments.
    for (;;) {
        // An opener needs two characters, so a final '#' or '/' opens nothing.
        if (at_end(cursor_) || at_end(cursor_ + 1)) {
            return;
        }
        int mode = 0;
        int increment = 0;
        if (!comment_opens(cursor_[0], cursor_[1], mode, increment)) {
            return;
        }
        cursor_ = find_closer(cursor_ + increment, mode);
        // An unclosed comment runs silently to the end of the text.
        if (at_end(cursor_)) {
            return;
        }
        // Past the closer: a line feed, or "*/".
        cursor_ += mode;
        skip_blanks();
    }
}

const char* scanner::find_closer(const char* p, int mode) const noexcept {
    // Both closers begin with one known character, which memchr finds fast.
    const char first = mode == 1 ? '\n' : '*';
    while (!at_end(p)) {
        const void* hit = std::memchr(p, first, static_cast<std::size_t>(end_ - p));
        if (hit == nullptr) {
            break;
        }
        p = static_cast<const char*>(hit);
        // At the last character there is nothing after it to complete "*/".
        if (comment_closes(p[0], at_end(p + 1) ? '\0' : p[1], mode)) {
            return p;
        }
        ++p;
    }
    return end_;
}

bool scanner::comment_opens(char c0, char c1, int& mode, int& increment) noexcept {
    mode = 0;
    if (c0 == '#') {
        mode = 1;
        increment = 1;
    } else if (c0 == '/' && c1 == '/') {
        mode = 1;
        increment = 2;
    } else if (c0 == '/' && c1 == '*') {
        mode = 2;
        increment = 2;
    }
    return mode != 0;
}

bool scanner::comment_closes(char c0, char c1, int mode) noexcept {
    return (mode == 1 && c0 == '\n') || (mode == 2 && c0 == '*' && c1 == '/');
}

std::string unescape(std::string_view body) {
    std::string value(body.size(), '\0');
    char* const out = &value[0];
    value.resize(static_cast<std::size_t>(
        chars::unescape_to(out, body.data(), body.data() + body.size()) - out));
    return value;
}

}  // namespace exprlex
