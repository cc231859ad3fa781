#include "exprlex/tokenizer.hpp"

#include <cstdint>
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
        // Swapped out, since a move from an empty string keeps the storage.
        std::string().swap(t.text);
    }
    t.assign_view(token_view{kind, chars, offset, escaped});
}

// Given a string of at least n characters, writes the n from `from` over its
// first ones; from may lie within the string itself. Up to 16 characters go
// as loads that may overlap, all made before any store, in three classes of
// length: 8 to 16, 4 to 7, and 1 to 3 as the first, middle and last.
inline void copy_over(char* to, const char* from, std::size_t n) noexcept {
    if (n >= 8) {
        if (n > 16) {
            std::memmove(to, from, n);
            return;
        }
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n != 0) {
        const char first = from[0];
        const char middle = from[n / 2];
        const char last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

// Given a token, writes v over it when v is plain characters and its
// string is not one that once held a long token, as assign_view would: over
// the string's characters and cut to length in place, with no call into the
// string, when it holds at least as many, else emptied and appended to.
// False, with the token as it was, for any other view.
inline bool write_plain(token& t, const token_view& v) {
    std::string& s = t.text;
    const std::size_t n = v.text.size();
    if (s.capacity() > 4 * n + 64 || (v.escaped | v.is_failure())) {
        return false;
    }
    t.kind = v.kind;
    t.offset = v.offset;
    const char* const from = v.text.data();
    const std::size_t have = s.size();
    if (n <= have) {
        // The text may be this very string, which this copies safely.
        copy_over(&s[0], from, n);
        s.erase(n);
    } else {
        // The token is longer than the string, so not within it.
        s.clear();
        s.append(from, n);
    }
    return true;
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
        ++reused;
        ++made;
        try {
            if (write_plain(t, v)) {
                continue;
            }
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
            token& t = tokens_.emplace_back();
            ++made;
            try {
                if (write_plain(t, v)) {
                    continue;
                }
                t.assign_view(v);
            } catch (...) {
                tokens_.pop_back();
                throw;
            }
            ok = !v.is_failure();
        }
    } else {
        // Taken off one by one, which for the few of a short text is cheaper
        // than a resize.
        for (auto left = last - reused; left != 0; --left) {
            tokens_.pop_back();
        }
    }
    // A run without an error reads the text to its end, where the scanner's
    // position then stands, without working it out from the last token.
    cursor_ = ok ? text_end_ : text_begin_ + scan.position();
    return ok;
}

}  // namespace exprlex
