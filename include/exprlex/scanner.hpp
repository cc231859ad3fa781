// The streaming scanner: the tokens of a text handed out one at a time as
// views into the text. It copies nothing, allocates nothing and throws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "exprlex/token.hpp"

namespace exprlex {

namespace detail {

struct block_masks;
struct block_carry;
using classifier = void (*)(const char* p, block_masks& m) noexcept;
struct bulk_access;

// Where the info word of a scanned token keeps whether it is escaped, and its kind.
constexpr unsigned entry_escaped_bit = 56;
constexpr unsigned entry_kind_shift = 57;

// The info word of a token of the given kind and length, not escaped.
constexpr std::uint64_t entry_info(token_kind kind, std::uint64_t length) noexcept {
    return (static_cast<std::uint64_t>(kind) << entry_kind_shift) + length;
}

// The ways a scanner can find its tokens, all with the same result: plain
// takes one character at a time; the others find tokens 64 bytes at a time
// in class masks made by portable code, SSE2 or AVX2.
enum class scan_path : unsigned char { plain, blocks, sse2, avx2 };

// Whether this machine can take a path.
bool path_supported(scan_path path) noexcept;

// The path new scanners take: the fastest this machine supports, unless
// set_scan_path chose another. set_scan_path returns false, and changes
// nothing, for a path the machine cannot take.
scan_path default_scan_path() noexcept;
bool set_scan_path(scan_path path) noexcept;

}  // namespace detail

class scanner {
  public:
    class iterator;

    // A scanner over an empty text.
    scanner() noexcept = default;

    // The text must outlive the scanner and every view it hands out. It need
    // not end in a NUL: no character outside it is ever read.
    explicit scanner(std::string_view text) noexcept : scanner(text, detail::default_scan_path()) {}

    // A scanner that takes the given path, or the plain one when the machine
    // cannot take it; for checking the paths against each other.
    scanner(std::string_view text, detail::scan_path path) noexcept;

    // A copy scans on from where the original stands, independently.
    scanner(const scanner& other) noexcept { *this = other; }
    scanner& operator=(const scanner& other) noexcept;

    // Stores the next token in t and returns true, or returns false once no
    // token is left and leaves t as it was. Scanning goes on after an error
    // token: after an error at the next character, after a number_error at
    // the character that stopped the number; a string_error ends the text.
    bool next(token_view& t) noexcept {
        if (head_ == count_ && !refill()) {
            return false;
        }
        const entry& e = batch_[head_++];
        t.kind = e.kind();
        t.text = std::string_view(e.first, e.length());
        t.offset = static_cast<std::size_t>(e.first - begin_);
        t.escaped = e.escaped();
        return true;
    }

    // The offset where the next scan begins: just after the characters of the
    // last token (past the closing quote of a string), one past the offset of
    // an error, at the character that stopped a number_error, and the size of
    // the text after a string_error or once no token is left. Blanks and
    // comments after the last token are not counted until the next scan.
    std::size_t position() const noexcept;

    // Range-for over the tokens that are left: each begin() goes on from
    // where the scanner stands.
    iterator begin() noexcept;
    iterator end() noexcept;

  private:
    // A scanned token, waiting in the batch: its first character, and in one
    // word its length, whether it is escaped and its kind, so that writing
    // and reading an entry is two stores and two loads. No text in memory
    // comes near 2^56 bytes, and every kind fits in the top seven bits.
    struct entry {
        static constexpr unsigned escaped_bit = detail::entry_escaped_bit;
        static constexpr unsigned kind_shift = detail::entry_kind_shift;
        static constexpr std::uint64_t length_mask = (std::uint64_t{1} << escaped_bit) - 1;

        const char* first;
        std::uint64_t info;

        entry() noexcept = default;
        entry(const char* first, std::size_t length, token_kind kind, bool escaped) noexcept
            : first(first),
              info(detail::entry_info(kind, length) | std::uint64_t{escaped} << escaped_bit) {}

        std::size_t length() const noexcept { return static_cast<std::size_t>(info & length_mask); }
        token_kind kind() const noexcept { return static_cast<token_kind>(info >> kind_shift); }
        bool escaped() const noexcept { return ((info >> escaped_bit) & 1) != 0; }
    };

    // Tokens are scanned ahead in batches, so that the call per token that a
    // caller makes is a few stores.
    static constexpr unsigned batch_size = 256;

    // Scans the next batch; false when no token is left.
    bool refill() noexcept;

    // The bulk path: tokens found 64 bytes at a time in the class masks of
    // each block, into the batch from n; returns the new count. One copy for
    // each classifier, so that classifying, finding and walking a block are
    // compiled as one for its instruction set.
    template <detail::classifier classify>
    unsigned read_blocks(unsigned n) noexcept;
    // What the bulk path leaves open where it stops, taken on from there.
    entry* finish_open(const detail::block_carry& carry, const char* p, entry* out,
                       bool room) noexcept;
    friend struct detail::bulk_access;
    using bulk_reader = unsigned (*)(scanner& s, unsigned n) noexcept;

    // One step: skips blanks and comments, then scans at most one token into e.
    bool read_next_token(entry& e) noexcept;

    // Skippers: move the cursor over blanks, and over runs of comments.
    void skip_blanks() noexcept;
    void skip_comment() noexcept;
    // Where the closer of a comment of the given mode starts, or the end of the text.
    const char* find_closer(const char* p, int mode) const noexcept;
    // A comment opener in c0 c1: mode 1 for a line comment, 2 for a block
    // comment, and in increment the opener's length.
    static bool comment_opens(char c0, char c1, int& mode, int& increment) noexcept;
    // The closer of a comment of the given mode in c0 c1.
    static bool comment_closes(char c0, char c1, int mode) noexcept;

    // Scanners; each fills e with one token and leaves the cursor after it.
    void read_operator(entry& e) noexcept;
    void read_symbol(entry& e) noexcept;
    void read_number(entry& e) noexcept;
    void read_quoted(entry& e) noexcept;
    // The same, going on from a point in the token that the bulk path has
    // already read up to, with what it found before it.
    void read_symbol(entry& e, const char* from) noexcept;
    void read_number(entry& e, const char* from) noexcept;
    void read_quoted(entry& e, const char* from, bool escape_seen) noexcept;

    bool at_end(const char* p) const noexcept { return p == end_; }

    // The text, and the bulk path's reader; null for the plain path.
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    bulk_reader read_bulk_ = nullptr;

    // Where the scan of the next batch begins. The scanning loops walk a local
    // copy and store it back once, since a store through the member could
    // alias the characters they read.
    const char* cursor_ = nullptr;

    // The batch: tokens scanned ahead, the next one to hand out, and the
    // position before the first of them. Only the entries from head_ to
    // count_ hold tokens; the rest is never read.
    entry batch_[batch_size];
    unsigned head_ = 0;
    unsigned count_ = 0;
    std::size_t batch_position_ = 0;
};

// Walks a scanner's tokens; all iterators of one scanner share its position.
class scanner::iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = token_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const token_view*;
    using reference = const token_view&;

    // The end of every scan.
    iterator() noexcept = default;

    reference operator*() const noexcept { return current_; }
    pointer operator->() const noexcept { return &current_; }

    iterator& operator++() noexcept {
        if (!scanner_->next(current_)) {
            scanner_ = nullptr;
        }
        return *this;
    }

    iterator operator++(int) noexcept {
        iterator before = *this;
        ++*this;
        return before;
    }

    friend bool operator==(const iterator& a, const iterator& b) noexcept {
        return a.scanner_ == b.scanner_;
    }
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

// A string body with its escapes resolved, as chars::unescape_in_place does:
// the value of a string token whose view is escaped.
std::string unescape(std::string_view body);

}  // namespace exprlex
