#include "exprlex/tokenizer.hpp"

#include <cstring>

#include "exprlex/scanner.hpp"

namespace exprlex {

namespace {

// Given a token of the last run, writes the view over it as assign_view
// does, first letting go of a string that once held a long token; the view
// comes in parts, so that the caller's stays in registers.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
void write_over(token& t, token_kind kind, std::string_view chars, std::size_t offset,
                bool escaped) {
    if (t.text.capacity() > 4 * chars.size() + 64) {
        t.text = std::string();
    }
    t.assign_view(token_view{kind, chars, offset, escaped});
}

// Given a string of at least n characters, writes the n from `from` over its
// first ones; from may lie within the string itself. Up to 16 characters go
// as two loads that may overlap, both made before either store.
inline void copy_over(char* to, const char* from, std::size_t n) noexcept {
    if (n >= 8 && n <= 16) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n >= 2 && n < 4) {
        std::uint16_t head;
        std::uint16_t tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + n - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + n - 2, &tail, 2);
    } else if (n == 1) {
        *to = *from;
    } else if (n != 0) {
        std::memmove(to, from, n);
    }
}

}  // namespace

tokenizer::tokenizer() {
    reset();
}

tokenizer::tokenizer(scan_options options) : options_(options) {
    reset();
}

void tokenizer::reset() {
    text_begin_ = nullptr;
    cursor_ = nullptr;
    text_end_ = nullptr;
    tokens_.clear();
    read_pos_ = tokens_.end();
    saved_pos_ = tokens_.end();
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((aligned(64)))
#endif
bool tokenizer::tokenize(const std::string& text) {
    text_begin_ = text.data();
    cursor_ = text_begin_;
    text_end_ = text_begin_ + text.size();
    // The end token's text is always empty.
    end_token_.kind = token_kind::end_of_input;
    end_token_.offset = text.size();

    // The tokens of the last run are written over in place, so that their
    // storage serves again; those left over are taken off the end.
    scanner scan(text, options_);
    token_view v;
    bool ok = true;
    std::size_t made = 0;
    auto reused = tokens_.begin();
    const auto last = tokens_.end();
    while (reused != last && scan.next(v)) {
        token& t = *reused;
        std::string& s = t.text;
        const std::size_t n = v.text.size();
        ++reused;
        ++made;
        // Most tokens are plain characters no more than the string's own,
        // which are written over them and cut to length in place.
        if (n <= s.size() && !(v.escaped | v.is_failure()) && s.capacity() <= 4 * n + 64) {
            t.kind = v.kind;
            t.offset = v.offset;
            copy_over(&s[0], v.text.data(), n);
            s.erase(n);
            continue;
        }
        try {
            write_over(t, v.kind, v.text, v.offset, v.escaped);
        } catch (...) {
            tokens_.resize(made - 1);
            throw;
        }
        // The first error token ends the run.
        if (v.is_failure()) {
            ok = false;
            break;
        }
    }
    if (reused == last) {
        while (ok && scan.next(v)) {
            // Made in place at the back of the list; should its text run out
            // of memory, the half-made token is taken back.
            try {
                tokens_.emplace_back().assign_view(v);
            } catch (...) {
                tokens_.resize(made);
                throw;
            }
            ++made;
            ok = !v.is_failure();
        }
    } else {
        // Taken off one by one, which for the few of a short text is cheaper
        // than a resize.
        for (auto left = last - reused; left != 0; --left) {
            tokens_.pop_back();
        }
    }
    cursor_ = text_begin_ + scan.position();
    return ok;
}

}  // namespace exprlex
