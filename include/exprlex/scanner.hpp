// The streaming scanner: the tokens of a text handed out one at a time as
// views into the text. It copies nothing, allocates nothing and throws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "exprlex/detail/batch.hpp"
#include "exprlex/token.hpp"

namespace exprlex {

namespace detail {

/// The ways a scanner can find its tokens, all with the same result: plain
/// takes one character at a time; the others find tokens 64 bytes at a time
/// in class masks made by portable code, SSE2 or AVX2.
enum class scan_path : unsigned char { plain, blocks, sse2, avx2 };

/// Whether this machine can take a path.
bool path_supported(scan_path path) noexcept;

/// The path new scanners take: the fastest this machine supports, unless
/// set_scan_path chose another. set_scan_path returns false, and changes
/// nothing, for a path the machine cannot take.
scan_path default_scan_path() noexcept;
bool set_scan_path(scan_path path) noexcept;

}  // namespace detail

/// The tokens of a text handed out one at a time as views into the text, going
/// on after errors. A scanner copies nothing, allocates nothing and throws
/// nothing; it is used by one thread at a time, and any number of scanners
/// may share one text.
class scanner {
  public:
    class iterator;

    /// A scanner over an empty text.
    scanner() noexcept = default;

    /// The text must outlive the scanner and every view it hands out. It need
    /// not end in a NUL: no character outside it is ever read. The first
    /// tokens are scanned ahead as the scanner is made.
    explicit scanner(std::string_view text) noexcept;

    /// A scanner that takes the given path, or the plain one when the machine
    /// cannot take it; for checking the paths against each other.
    scanner(std::string_view text, detail::scan_path path) noexcept;

    /// A scanner that hands out, besides the tokens of the language, what
    /// options asks for: each comment, delimiters included, as a token of kind
    /// comment (a line comment up to its line feed, which is a blank; an
    /// unclosed block comment to the end of the text), and each run of blanks
    /// outside strings and comments as a token of kind blank, in text order
    /// among the others. The other tokens are the same as without options.
    scanner(std::string_view text, scan_options options) noexcept;

    /// A scanner with options that takes the given path, as above.
    scanner(std::string_view text, detail::scan_path path, scan_options options) noexcept;

    /// A copy scans on from where the original stands, independently.
    scanner(const scanner& other) noexcept { *this = other; }
    /// The scanner becomes a copy of other, which it scans on from independently.
    scanner& operator=(const scanner& other) noexcept;

    /// Stores the next token in t and returns true, or returns false once no
    /// token is left and leaves t as it was. Scanning goes on after an error
    /// token: after an error at the next character, after a number_error at
    /// the character that stopped the number; a string_error ends the text.
    /// A comment or a run of blanks is a token only when the options ask.
    bool next(token_view& t) noexcept {
        const detail::batch_entry* at = head_;
        if (at == tail_) {
            if (rest_.at_end()) {
                // The last fill took the text to its end: no call to say so.
                head_ = batch_;
                tail_ = batch_;
                batch_position_ = static_cast<std::size_t>(rest_.end - begin_);
                return false;
            }
            if (!fill()) {
                return false;
            }
            // Where a fill begins, known without reading head_ back.
            at = batch_;
        }
        head_ = at + 1;
        const detail::batch_entry& e = *at;
        t.kind = e.kind();
        t.text = std::string_view(e.first, e.length());
        t.offset = static_cast<std::size_t>(e.first - begin_);
        t.escaped = e.escaped();
        return true;
    }

    /// The offset where the next scan begins: just after the characters of the
    /// last token (past the closing quote of a string), one past the offset of
    /// an error, at the character that stopped a number_error, and the size of
    /// the text after a string_error or once no token is left. Blanks and
    /// comments after the last token are not counted until the next scan,
    /// unless they are tokens of their own.
    std::size_t position() const noexcept;

    /// Range-for over the tokens that are left: each begin() goes on from
    /// where the scanner stands, and reads the first of them.
    iterator begin() noexcept;
    /// The end of every scan.
    iterator end() noexcept;

  private:
    // Tokens are scanned ahead in batches, so that the call per token that a
    // caller makes is a few stores.
    static constexpr unsigned batch_size = 256;

    // Scans the next batch, with some of the text left; false when only
    // blanks and comments were.
    bool fill() noexcept;
    // Scans the first batch of a new scanner.
    void start() noexcept;
    // Scans from where the scan stands into the batch from its start,
    // leaving rest_ and tail_ after what it scanned; returns tail_.
    detail::batch_entry* read_batch() noexcept;

    // The text, and the bulk path that fills the batch; null for the plain path.
    const char* begin_ = nullptr;
    detail::bulk_reader read_bulk_ = nullptr;

    // Where the scan of the next batch begins, and the end of the text.
    detail::cursor rest_{nullptr, nullptr};

    // The batch: tokens scanned ahead, the next one to hand out, and the
    // position before the first of them. Only the entries from head_ to
    // tail_ hold tokens, and the one before head_ the last token handed
    // out; the rest is never read. Pointers, not counts, so that handing a
    // token out takes no index arithmetic; a copy points into its own batch.
    detail::batch_entry batch_[batch_size];
    const detail::batch_entry* head_ = batch_;
    const detail::batch_entry* tail_ = batch_;
    std::size_t batch_position_ = 0;
};

/// Walks a scanner's tokens; all iterators of one scanner share its position.
class scanner::iterator {
  public:
    using iterator_category = std::input_iterator_tag;  ///< one pass over the tokens
    using value_type = token_view;                      ///< a token
    using difference_type = std::ptrdiff_t;             ///< a count of tokens
    using pointer = const token_view*;                  ///< the token stood on
    using reference = const token_view&;                ///< the token stood on

    /// The end of every scan.
    iterator() noexcept = default;

    /// The token the iterator stands on.
    reference operator*() const noexcept { return current_; }
    /// The token the iterator stands on.
    pointer operator->() const noexcept { return &current_; }

    /// Moves to the scanner's next token, or to the end.
    iterator& operator++() noexcept {
        if (!scanner_->next(current_)) {
            scanner_ = nullptr;
        }
        return *this;
    }

    /// Moves to the scanner's next token, or to the end, and returns the iterator before.
    iterator operator++(int) noexcept {
        iterator before = *this;
        ++*this;
        return before;
    }

    /// Two iterators are equal when both are at the end, or both walk one scanner.
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
        return a.scanner_ == b.scanner_;
    }
    /// The opposite of ==.
    friend bool operator!=(const iterator& a, const iterator& b) noexcept { return !(a == b); }

  private:
    friend class scanner;
    explicit iterator(scanner* s) noexcept : scanner_(s) { ++*this; }

    scanner* scanner_ = nullptr;
    token_view current_;
};

inline scanner::iterator scanner::begin() noexcept {
    return iterator(this);
}

inline scanner::iterator scanner::end() noexcept {
    return iterator();
}

/// A string body with its escapes resolved, as chars::unescape_in_place does:
/// the value of a string token whose view is escaped.
std::string unescape(std::string_view body);

}  // namespace exprlex
