#include "exprlex/tokenizer.hpp"

#include <cstdint>
#include <cstring>
#include <new>

#include "exprlex/scanner.hpp"

namespace exprlex {

namespace {

// Whether a string holds storage for far more characters than n, as one that
// once held a long token does, which a token of n characters lets go of.
inline bool held_long(const std::string& s, std::size_t n) noexcept {
    return s.capacity() > 4 * n + 64;
}

// Given a token of the last run, writes the view over it as assign_view
// does, first letting go of a string that once held a long token; the view
// comes in parts, so that the caller's stays in registers.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
void write_over(token& t, token_kind kind, std::string_view chars, std::size_t offset,
                bool escaped) {
    if (held_long(t.text, chars.size())) {
        // Swapped out, since a move from an empty string keeps the storage.
        std::string().swap(t.text);
    }
    t.assign_view(token_view{kind, chars, offset, escaped});
}

// Given n from one to two words, copies n characters as the first and the
// last word, which may overlap, both loaded before either is stored.
template <class Word>
inline void copy_ends(char* to, const char* from, std::size_t n) noexcept {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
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
        copy_ends<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_ends<std::uint32_t>(to, from, n);
    } else if (n != 0) {
        const char first = from[0];
        const char middle = from[n / 2];
        const char last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

// The last bytes of a text, up to 16, ending at the middle of the block
// with zeros around them, so that 16 bytes can be read from any of them.
struct text_tail {
    alignas(16) char bytes[32];
};

// Given a text, copies its last bytes into the tail; done before the scan,
// so that the stores have landed by the time the tokens read them.
inline void fill_tail(text_tail& tail, const char* begin, const char* end) noexcept {
    std::memset(tail.bytes, 0, sizeof tail.bytes);
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (size >= 16) {
        std::memcpy(tail.bytes, end - 16, 16);
    } else {
        copy_over(tail.bytes + 16 - size, begin, size);
    }
}

// Given a token's first character in the text, 16 bytes that begin with
// its characters: in the text itself, or in the tail within 16 of its end.
inline const char* sixteen_from(const char* from, const char* end, const text_tail& tail) noexcept {
    const std::size_t back = static_cast<std::size_t>(end - from);
    const bool near = back < 16;
    const std::size_t at = near ? 16 - back : 0;
    return near ? tail.bytes + at : from;
}

// Whether a string of 15 characters holds them within itself, as a short
// string, with no storage of its own: where strings are 24 bytes or more
// (libstdc++, libc++ and MSVC on 64 bits, libstdc++ and MSVC on 32), not
// in libc++'s strings of 12 bytes. A wrong guess costs time alone.
constexpr bool short_holds_15 = sizeof(std::string) >= 24;

// Given a short string, one that holds its characters within itself, makes
// it anew in its place from 15 characters, with stores alone and no call
// where short_holds_15; should that throw, it is left empty.
inline void remake_short(std::string& s, const char* from) {
    s.~basic_string();
    try {
        ::new (static_cast<void*>(&s)) std::string(from, 15);
    } catch (...) {
        ::new (static_cast<void*>(&s)) std::string();
        throw;
    }
}

// Given a token, writes v over it when v is plain characters and its
// string is not one that once held a long token, as assign_view would:
// fewer than 16 characters, where short_holds_15, as a string of 15 cut to
// length, with no branch on the length and no call into the string; others
// over the string's characters, or emptied and appended to. False, with
// the token as it was, for any other view.
inline bool write_plain(token& t, const token_view& v, const char* end, const text_tail& tail) {
    std::string& s = t.text;
    const std::size_t n = v.text.size();
    if (held_long(s, n) || (v.escaped | v.is_failure())) {
        return false;
    }
    t.kind = v.kind;
    t.offset = v.offset;
    const char* const from = v.text.data();
    if (short_holds_15 && n < 16) {
        // A string of a constant length, which takes no call and no branch
        // on the token's length, then cut to it.
        const char* const sixteen = sixteen_from(from, end, tail);
        if (s.capacity() < 16) {
            remake_short(s, sixteen);
        } else {
            s = std::string(sixteen, 15);
        }
        s.erase(n);
        return true;
    }
    if (n <= s.size()) {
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
    text_tail tail;
    if (short_holds_15) {
        fill_tail(tail, text_begin_, text_end_);
    }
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
            if (write_plain(t, v, text_end_, tail)) {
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
                if (write_plain(t, v, text_end_, tail)) {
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
