#include "exprlex/scanner.hpp"

#include <atomic>
#include <cstddef>

#include "exprlex/bulk/classify.hpp"
#include "exprlex/bulk/classify_avx2.hpp"
#include "exprlex/bulk/classify_sse2.hpp"
#include "exprlex/bulk/read_blocks.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/detail/batch.hpp"
#include "exprlex/scan/step.hpp"

namespace exprlex {

namespace {

using detail::batch_entry;
using detail::cursor;

// Every kind a token can have fits in the seven bits an entry keeps for it:
// the operators' kinds are their own codes, all below 128, and greater is the
// largest of the named kinds.
constexpr bool kinds_fit_entries() noexcept {
    constexpr std::uint64_t kinds = std::uint64_t{1} << (64 - batch_entry::kind_shift);
    for (unsigned c = 0; c < 256; ++c) {
        if (static_cast<std::uint64_t>(operator_kind(static_cast<char>(c))) >= kinds) {
            return false;
        }
    }
    return static_cast<std::uint64_t>(token_kind::greater) < kinds &&
           static_cast<std::uint64_t>(token_kind::blank) < kinds;
}
static_assert(kinds_fit_entries(), "a token kind does not fit in a batch entry");

// The loop over blocks of each classifier, and its bulk path, each compiled
// for its instruction set: the loop in a function of its own, so that a
// short text pays for neither its frame nor its registers (which took a
// fifth of the instructions of one).
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
batch_entry*
read_blocks_portable(cursor& c, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_blocks<detail::portable_path>(c, out, batch_end);
}
detail::filled read_bulk_portable(const char* p, const char* end, batch_entry* out,
                                  const batch_entry* batch_end) noexcept {
    return detail::read_bulk<detail::portable_path, read_blocks_portable>(p, end, out, batch_end);
}
#ifdef EXPRLEX_SSE2_BLOCKS
// Each on a cache line of its own: where the linker would put them, the
// alignment of their loops, and so their speed, changed by a few percent with
// unrelated code elsewhere.
__attribute__((aligned(64), noinline)) batch_entry* read_blocks_sse2(
    cursor& c, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_blocks<detail::sse2_path>(c, out, batch_end);
}
__attribute__((aligned(64))) detail::filled read_bulk_sse2(const char* p, const char* end,
                                                           batch_entry* out,
                                                           const batch_entry* batch_end) noexcept {
    return detail::read_bulk<detail::sse2_path, read_blocks_sse2>(p, end, out, batch_end);
}
#endif
#ifdef EXPRLEX_AVX2_BLOCKS
// Every processor with AVX2 has these bit instructions too.
__attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64), noinline)) batch_entry*
read_blocks_avx2(cursor& c, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_blocks<detail::avx2_path>(c, out, batch_end);
}
__attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64))) detail::filled read_bulk_avx2(
    const char* p, const char* end, batch_entry* out, const batch_entry* batch_end) noexcept {
    return detail::read_bulk<detail::avx2_path, read_blocks_avx2>(p, end, out, batch_end);
}
#endif

// Each path again for every choice of comments and blanks as tokens, by the
// option bits, 1 to 3; entry 0 is the path without them.
template <template <unsigned> class Reader>
constexpr detail::bulk_reader readers_by_options[4] = {Reader<0>::read, Reader<1>::read,
                                                       Reader<2>::read, Reader<3>::read};

template <unsigned Options>
struct plain_reader {
    static detail::filled read(const char* p, const char* end, batch_entry* out,
                               const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        while (out < batch_end && !c.at_end() && detail::read_token<Options>(c, *out)) {
            ++out;
        }
        return {out, c.p};
    }
};

// The plain path, one token at a time, as a reader of its own so that a
// fill of the batch by the bulk path saves no registers for it.
constexpr detail::bulk_reader read_plain = plain_reader<0>::read;

// The reader a scanner fills its batch with: the plain one where its path
// has no bulk reader.
detail::bulk_reader reader_or_plain(detail::bulk_reader reader) noexcept {
    return reader != nullptr ? reader : read_plain;
}

template <unsigned Options>
struct portable_reader {
    static detail::filled read(const char* p, const char* end, batch_entry* out,
                               const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        out = detail::read_blocks<detail::portable_path, Options>(c, out, batch_end);
        return {out, c.p};
    }
};

#ifdef EXPRLEX_SSE2_BLOCKS
template <unsigned Options>
struct sse2_reader {
    __attribute__((aligned(64))) static detail::filled read(const char* p, const char* end,
                                                            batch_entry* out,
                                                            const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        out = detail::read_blocks<detail::sse2_path, Options>(c, out, batch_end);
        return {out, c.p};
    }
};
#endif

#ifdef EXPRLEX_AVX2_BLOCKS
template <unsigned Options>
struct avx2_reader {
    __attribute__((target("avx2,bmi,bmi2,popcnt"), aligned(64))) static detail::filled read(
        const char* p, const char* end, batch_entry* out, const batch_entry* batch_end) noexcept {
        cursor c{p, end};
        out = detail::read_blocks<detail::avx2_path, Options>(c, out, batch_end);
        return {out, c.p};
    }
};
#endif

detail::bulk_reader reader_for(detail::scan_path path) noexcept {
    switch (path) {
        case detail::scan_path::plain: return nullptr;
        case detail::scan_path::blocks: return read_bulk_portable;
        case detail::scan_path::sse2:
#ifdef EXPRLEX_SSE2_BLOCKS
            return read_bulk_sse2;
#else
            return nullptr;
#endif
        case detail::scan_path::avx2:
#ifdef EXPRLEX_AVX2_BLOCKS
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")
                       ? read_bulk_avx2
                       : nullptr;
#else
            return nullptr;
#endif
    }
    return nullptr;
}

// The reader of a path for the option bits, 1 to 3, given its reader
// without them: the plain path's for the plain path and for a path the
// machine cannot take, whose reader is null.
detail::bulk_reader reader_with_options(detail::scan_path path, unsigned options,
                                        detail::bulk_reader without) noexcept {
    if (without != nullptr) {
        switch (path) {
            case detail::scan_path::plain: break;
            case detail::scan_path::blocks: return readers_by_options<portable_reader>[options];
            case detail::scan_path::sse2:
#ifdef EXPRLEX_SSE2_BLOCKS
                return readers_by_options<sse2_reader>[options];
#else
                break;
#endif
            case detail::scan_path::avx2:
#ifdef EXPRLEX_AVX2_BLOCKS
                return readers_by_options<avx2_reader>[options];
#else
                break;
#endif
        }
    }
    return readers_by_options<plain_reader>[options];
}

// The fastest path this machine supports: AVX2 or SSE2 where the build has
// them, else the portable bulk path, which beats the plain one on every
// corpus where it was measured (natively on x86-64, in WebAssembly without
// its SIMD, and on ARM64 under emulation). A path for another instruction
// set (NEON on ARM64) would be tried here, before the portable one.
detail::scan_path best_path() noexcept {
    if (reader_for(detail::scan_path::avx2) != nullptr) {
        return detail::scan_path::avx2;
    }
    if (reader_for(detail::scan_path::sse2) != nullptr) {
        return detail::scan_path::sse2;
    }
    return detail::scan_path::blocks;
}

// The path new scanners take, chosen on first use.
std::atomic<detail::scan_path>& chosen_path() noexcept {
    static std::atomic<detail::scan_path> path{best_path()};
    return path;
}

detail::filled read_first(const char* p, const char* end, batch_entry* out,
                          const batch_entry* batch_end) noexcept;

// The reader of that path, so that a new scanner finds it with one load and
// no guard of a static's initialisation: until a scanner first fills its
// batch it is read_first, which puts the path's own reader in its place.
std::atomic<detail::bulk_reader> chosen_reader{read_first};

// Called only by a scanner made before the reader of the path was chosen.
detail::filled read_first(const char* p, const char* end, batch_entry* out,
                          const batch_entry* batch_end) noexcept {
    detail::bulk_reader reader = chosen_reader.load(std::memory_order_relaxed);
    if (reader == read_first) {
        // Where set_scan_path comes first, its reader stays, and is taken.
        chosen_reader.compare_exchange_strong(reader, reader_for(chosen_path().load()),
                                              std::memory_order_relaxed);
        reader = chosen_reader.load(std::memory_order_relaxed);
    }
    return reader_or_plain(reader)(p, end, out, batch_end);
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
    chosen_reader.store(reader_for(path), std::memory_order_relaxed);
    chosen_path().store(path, std::memory_order_relaxed);
    return true;
}

}  // namespace detail

scanner::scanner(std::string_view text) noexcept
    : begin_(text.data()),
      read_bulk_(chosen_reader.load(std::memory_order_relaxed)),
      rest_{text.data(), text.data() + text.size()} {
    start();
}

scanner::scanner(std::string_view text, detail::scan_path path) noexcept
    : begin_(text.data()),
      read_bulk_(reader_for(path)),
      rest_{text.data(), text.data() + text.size()} {
    start();
}

scanner::scanner(std::string_view text, scan_options options) noexcept
    : begin_(text.data()),
      read_bulk_(chosen_reader.load(std::memory_order_relaxed)),
      rest_{text.data(), text.data() + text.size()} {
    const unsigned bits = static_cast<unsigned>(options) & 3u;
    if (bits != 0) {
        read_bulk_ = reader_with_options(detail::default_scan_path(), bits, read_bulk_);
    }
    start();
}

scanner::scanner(std::string_view text, detail::scan_path path, scan_options options) noexcept
    : begin_(text.data()),
      read_bulk_(reader_for(path)),
      rest_{text.data(), text.data() + text.size()} {
    const unsigned bits = static_cast<unsigned>(options) & 3u;
    if (bits != 0) {
        read_bulk_ = reader_with_options(path, bits, read_bulk_);
    }
    start();
}

// The first batch is scanned as the scanner is made, from the text's place
// in registers: a short text's first token then waits on no fill through
// the scanner's memory. Its position stays 0 until a next finds no token.
void scanner::start() noexcept {
    if (!rest_.at_end()) {
        read_batch();
    }
}

batch_entry* scanner::read_batch() noexcept {
    const detail::filled f =
        reader_or_plain(read_bulk_)(rest_.p, rest_.end, batch_, batch_ + batch_size);
    rest_.p = f.p;
    tail_ = f.out;
    return f.out;
}

scanner& scanner::operator=(const scanner& other) noexcept {
    begin_ = other.begin_;
    read_bulk_ = other.read_bulk_;
    rest_ = other.rest_;
    // Only the tokens still waiting are worth copying, to the same places,
    // and the last one handed out, from which the position is derived.
    const std::ptrdiff_t head = other.head_ - other.batch_;
    const std::ptrdiff_t tail = other.tail_ - other.batch_;
    for (std::ptrdiff_t i = head; i < tail; ++i) {
        batch_[i] = other.batch_[i];
    }
    if (head > 0) {
        batch_[head - 1] = other.batch_[head - 1];
    }
    head_ = batch_ + head;
    tail_ = batch_ + tail;
    batch_position_ = other.batch_position_;
    return *this;
}

std::size_t scanner::position() const noexcept {
    if (head_ == batch_) {
        return batch_position_;
    }
    // Just after the characters the last token was scanned from.
    const batch_entry& e = head_[-1];
    const token_view last{e.kind(), std::string_view(e.first, e.length()),
                          static_cast<std::size_t>(e.first - begin_), e.escaped()};
    return last.source_end();
}

bool scanner::fill() noexcept {
    batch_position_ = position();
    head_ = batch_;
    const batch_entry* const out = read_batch();
    if (out == batch_) {
        // Only blanks and comments were left.
        batch_position_ = static_cast<std::size_t>(rest_.end - begin_);
    }
    return out != batch_;
}

std::string unescape(std::string_view body) {
    std::string value(body.size(), '\0');
    char* const out = &value[0];
    value.resize(static_cast<std::size_t>(
        chars::unescape_to(out, body.data(), body.data() + body.size()) - out));
    return value;
}

}  // namespace exprlex
