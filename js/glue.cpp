// The JavaScript package's bridge to the library, compiled to WebAssembly.
// JavaScript writes a text's UTF-8 bytes into the input buffer; the scan
// fills batches of tokens that JavaScript copies out in bulk, since a call
// across the boundary per token would cost more than the scan itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "dump/render.hpp"
#include "exprlex/exprlex.hpp"

#define EXPRLEX_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// Texts shorter than this are scanned on the plain path: in WebAssembly the
// bulk path's start costs more than it saves on them (measured on the
// benchmark corpora's lines: the plain path 18% to 26% faster below 32
// bytes, the bulk path 6% to 30% faster from 32 on).
constexpr std::size_t plain_below = 32;

// Tokens per batch.
constexpr std::size_t batch_size = 8192;

// What a fill returns when memory cannot hold a token's owned text.
constexpr std::size_t out_of_memory = static_cast<std::size_t>(-1);
// What a fill of a narrow text returns when it meets a token that the
// narrow form cannot give: the text must be scanned in its UTF-8 form.
constexpr std::size_t needs_utf8 = static_cast<std::size_t>(-2);

// The narrow form of a string has a byte for each UTF-16 code unit: the unit
// itself below 128, and 128 for every other. It gives the tokens of the
// string's UTF-8 form, in code units, while the library's rules keep bytes
// from 128 up alike; this holds the build to them. An error on such a byte
// is an error for each byte of the character's UTF-8 form, which the narrow
// form cannot tell.
static_assert(exprlex::chars::high_bytes_alike(),
              "the narrow form of a string needs bytes from 128 up alike");

// Fields of a token in a record of the scan's batch: where its source begins
// and ends, where its text begins and ends, and its kind with the flags.
enum : std::size_t { r_begin, r_end, r_text_begin, r_text_end, r_kind, record_size };

// Flags beside the kind: the view is escaped; the text is the owned one,
// written to the arena, as the tokenizer makes it; the token is a failure.
enum : std::uint32_t {
    kind_mask = 0xffu,
    flag_escaped = 1u << 8,
    flag_owned = 1u << 9,
    flag_failure = 1u << 10,
    // The owned text is the text's escapes resolved, which JavaScript asks
    // for: a narrow form's string whose body holds a unit above 127.
    flag_unescape = 1u << 11
};

// What a scan hands out: records, or the three arrays of scanArrays.
enum mode : int { mode_records = 0, mode_arrays = 1 };

struct batch {
    std::uint32_t records[batch_size * record_size];
    std::uint32_t offsets[batch_size];
    std::uint32_t lengths[batch_size];
    std::uint8_t kinds[batch_size];
};

batch out;

// Records of short scans, one after another, in 16-bit fields: JavaScript
// reads them here in place and copies the block out before it is written
// over. A small block, since a copy's cost grows faster than its size.
constexpr std::size_t pool_fields = std::size_t{1} << 13;
std::uint16_t pool[pool_fields];

// The longest text whose records go to the pool: its offsets and its owned
// texts' fit 16 bits, and an empty pool holds a record for each of its bytes
// and one more, which a text's tokens never outnumber.
constexpr std::size_t pool_text_limit = 1024;
static_assert(pool_text_limit < pool_fields / record_size - 1, "the pool holds a short scan");
static_assert(pool_text_limit * 2 < 0xffff && flag_failure <= 0xffff,
              "a short record fits 16 bits");

// The text JavaScript wrote, in one block that only grows.
char* input = nullptr;
std::size_t input_capacity = 0;

// Places byte offsets of a text among its UTF-16 code units, by the library's
// one rule for positions, counted as for well-formed UTF-8: JavaScript's
// encoder writes nothing else (a lone surrogate as U+FFFD).
class unit_places {
  public:
    void start(std::string_view text) {
        text_ = text;
        sources_ = units(text, exprlex::text_unit::utf16);
        texts_ = sources_;
        known_byte_ = 0;
        known_units_ = 0;
        next_wide_ = wide_from(0);
    }

    // The first unit of the character that holds byte x, and the units
    // before byte x, of the sources' walk; offsets come in order.
    std::size_t source_holding(std::size_t x) { return source_units(x) - sources_.straddled(x); }
    std::size_t source_before(std::size_t x) { return source_units(x); }
    // The same over a walk of its own, for texts that are not their token's source.
    std::size_t text_holding(std::size_t x) { return texts_(x) - texts_.straddled(x); }
    std::size_t text_before(std::size_t x) { return texts_(x); }

    bool ascii_at(std::size_t x) const { return byte(x) < 0x80; }

  private:
    using units = exprlex::detail::well_formed_units;

    unsigned char byte(std::size_t x) const { return static_cast<unsigned char>(text_[x]); }

    // The first byte above 127 from byte x on, or the text's size.
    std::size_t wide_from(std::size_t x) const {
        while (x + 8 <= text_.size()) {
            std::uint64_t word;
            std::memcpy(&word, text_.data() + x, sizeof word);
            if ((word & 0x8080808080808080u) != 0) {
                break;
            }
            x += 8;
        }
        while (x < text_.size() && ascii_at(x)) {
            ++x;
        }
        return x;
    }

    // The units before byte x of the sources' walk. Every ASCII byte is a
    // unit, so from the last offset the count was asked for up to the next
    // byte above 127 the units are counted here, and the count is asked
    // only past it, from the stretch's end.
    std::size_t source_units(std::size_t x) {
        if (x >= known_byte_ && x <= next_wide_) {
            return known_units_ + (x - known_byte_);
        }
        if (x > next_wide_ && known_byte_ <= next_wide_) {
            sources_.skip_to(next_wide_, known_units_ + (next_wide_ - known_byte_));
        }
        known_units_ = sources_(x);
        known_byte_ = x;
        next_wide_ = wide_from(x);
        return known_units_;
    }

    std::string_view text_;
    units sources_{{}, exprlex::text_unit::utf16};
    units texts_{{}, exprlex::text_unit::utf16};
    // The last offset the sources' count was asked for, its units, and the
    // first byte above 127 from it on.
    std::size_t known_byte_ = 0;
    std::size_t known_units_ = 0;
    std::size_t next_wide_ = 0;
};

struct session {
    exprlex::scanner scanner;
    // Offsets in UTF-16 code units rather than bytes.
    bool map_units = false;
    // Ends after the first failure, as the tokenizer does.
    bool stop_at_failure = false;
    // Texts as the tokenizer owns them, where they differ from the view.
    bool owned = false;
    // The text is a string's narrow form, whose offsets are code units.
    bool narrow = false;
    // The code units it was made from, when the scan has them: then the
    // owned texts' bounds count the arena's UTF-16 code units, and the UTF-8
    // form of a text made from them.
    const std::uint16_t* units = nullptr;
    std::size_t arena_units = 0;
    std::string utf8;
    bool done = true;
    unit_places places;
    exprlex::token token;
    // Owned texts of the batch; the text bounds of their records index it.
    std::string arena;
    // The batch's records with owned texts, in the arena or left to JavaScript.
    std::size_t owned_count = 0;
    // Where the next batch's records go, and how many fit there: the
    // batch, or (short) the pool, from a field of it on.
    bool short_records = false;
    std::size_t pool_at = 0;
};

session s;

// Stores the source and text bounds of a record as code units: the smallest
// run of whole characters that holds each.
void map_to_units(std::uint32_t* r, bool text_in_arena) {
    unit_places& p = s.places;
    const std::size_t begin = r[r_begin];
    const std::size_t end = r[r_end];
    const std::size_t text_begin = r[r_text_begin];
    const std::size_t text_end = r[r_text_end];
    const std::size_t b = p.source_holding(begin);
    const std::size_t e = p.source_before(end);
    r[r_begin] = static_cast<std::uint32_t>(b);
    r[r_end] = static_cast<std::uint32_t>(e);
    if (text_in_arena) {
        return;
    }
    // A text begins at its source or one quote after it, and ends at its
    // source's end, one quote before it, or (an error's) past it.
    std::size_t tb;
    if (text_begin == begin) {
        tb = b;
    } else if (text_begin == begin + 1 && p.ascii_at(begin)) {
        tb = b + 1;
    } else {
        tb = text_end > text_begin ? p.text_holding(text_begin) : p.text_before(text_begin);
    }
    std::size_t te;
    if (text_end == end) {
        te = e;
    } else if (text_end + 1 == end && p.ascii_at(text_end)) {
        te = e - 1;
    } else {
        te = text_end > text_begin ? p.text_before(text_end) : tb;
    }
    r[r_text_begin] = static_cast<std::uint32_t>(tb);
    r[r_text_end] = static_cast<std::uint32_t>(te);
}

std::uint32_t u32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

// Writes the narrow form of the count code units at units to the input's
// start; returns whether any unit is above 127, without which the form is
// the UTF-8 form.
bool narrow(const std::uint16_t* units, std::size_t count) {
    auto* bytes = reinterpret_cast<unsigned char*>(input);
    unsigned high = 0;
    std::size_t i = 0;
#ifdef __wasm_simd128__
    // Sixteen units a step: each held to 128 at most, then narrowed to a byte.
    const v128_t top = wasm_i16x8_splat(0x80);
    v128_t seen = wasm_i16x8_splat(0);
    for (; i + 16 <= count; i += 16) {
        const v128_t a = wasm_v128_load(units + i);
        const v128_t b = wasm_v128_load(units + i + 8);
        seen = wasm_v128_or(seen, wasm_v128_or(a, b));
        wasm_v128_store(bytes + i,
                        wasm_u8x16_narrow_i16x8(wasm_u16x8_min(a, top), wasm_u16x8_min(b, top)));
    }
    high = wasm_v128_any_true(wasm_v128_and(seen, wasm_i16x8_splat(-0x80))) ? 0x80 : 0;
#endif
    for (; i < count; ++i) {
        const unsigned u = units[i];
        high |= u;
        bytes[i] = static_cast<unsigned char>(u < 0x80 ? u : 0x80);
    }
    return high >= 0x80;
}

// Writes the UTF-8 form of code unit i at out, as JavaScript's encoder
// writes it (a lone surrogate as U+FFFD), with the unit after it when the
// two are a surrogate pair, of the units before last; returns the end and
// moves i past what it took.
char* put_utf8(char* out, const std::uint16_t* u, std::size_t& i, std::size_t last) {
    auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
    std::uint32_t c = u[i++];
    if (c < 0x80) {
        put(c);
        return out;
    }
    if (c < 0x800) {
        put(0xc0 | (c >> 6));
        put(0x80 | (c & 0x3f));
        return out;
    }
    if ((c & 0xf800) == 0xd800) {
        const std::uint32_t d = i < last ? u[i] : 0;
        if (c < 0xdc00 && (d & 0xfc00) == 0xdc00) {
            const std::uint32_t p = 0x10000 + ((c - 0xd800) << 10) + (d - 0xdc00);
            put(0xf0 | (p >> 18));
            put(0x80 | ((p >> 12) & 0x3f));
            put(0x80 | ((p >> 6) & 0x3f));
            put(0x80 | (p & 0x3f));
            ++i;
            return out;
        }
        c = 0xfffd;
    }
    put(0xe0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3f));
    put(0x80 | (c & 0x3f));
    return out;
}

// Writes the UTF-8 form of code units [first, last) at out, as put_utf8
// does, and returns its end; three bytes a unit hold it.
char* write_utf8(char* out, const std::uint16_t* u, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last;) {
        out = put_utf8(out, u, i, last);
    }
    return out;
}

#ifdef __wasm_simd128__
// Where the UTF-8 bytes of eight code units of one or two bytes each lie
// among their 16-bit lanes (an ASCII unit's byte in its lane's low byte, a
// two-byte form's lead there and its second above), for each mask of the
// ASCII ones: in order, then zeros.
struct pair_gathers {
    std::uint8_t at[256][16];
};

constexpr pair_gathers make_pair_gathers() {
    pair_gathers t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned j = 0;
        for (unsigned k = 0; k < 8; ++k) {
            t.at[m][j++] = static_cast<std::uint8_t>(2 * k);
            if (((m >> k) & 1u) == 0) {
                t.at[m][j++] = static_cast<std::uint8_t>(2 * k + 1);
            }
        }
        while (j < 16) {
            t.at[m][j++] = 0x80;
        }
    }
    return t;
}

constexpr pair_gathers pair_gather = make_pair_gathers();
#endif

// Writes the UTF-8 form of the count code units at units to the input's
// start, as write_utf8 does, and returns its size; dense says that many
// units are above 127, a few in every 32 or more. The units lie past the
// room of their narrow form, so that the form, three bytes a unit at most,
// never overtakes a unit not yet read.
std::size_t utf8_from_units(const std::uint16_t* units, std::size_t count, bool dense) {
    char* out = input;
    std::size_t i = 0;
#ifdef __wasm_simd128__
    const v128_t top = wasm_i16x8_splat(0x80);
    if (!dense) {
        // Sixteen units a step while they are ASCII: each held to 128 at
        // most, narrowed to a byte, and kept up to the first that is not.
        while (i + 16 <= count) {
            const v128_t bytes =
                wasm_u8x16_narrow_i16x8(wasm_u16x8_min(wasm_v128_load(units + i), top),
                                        wasm_u16x8_min(wasm_v128_load(units + i + 8), top));
            wasm_v128_store(out, bytes);
            const auto high = static_cast<unsigned>(wasm_i8x16_bitmask(bytes));
            if (high == 0) {
                out += 16;
                i += 16;
                continue;
            }
            const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
            out += ascii;
            i += ascii;
            out = put_utf8(out, units, i, count);
        }
    }
    // Eight units a step, with no branch on which are ASCII: both UTF-8
    // bytes of each unit below 2048 made in its lane and gathered by a table
    // of which are ASCII, up to the first wider unit, which is written alone.
    const v128_t wide = wasm_i16x8_splat(0x800);
    const v128_t low6 = wasm_i16x8_splat(0x3f);
    const v128_t marks = wasm_i16x8_splat(static_cast<std::int16_t>(0x80c0));
    while (i + 8 <= count) {
        const v128_t v = wasm_v128_load(units + i);
        const v128_t ascii = wasm_u16x8_lt(v, top);
        const v128_t pairs = wasm_v128_or(
            wasm_v128_or(wasm_u16x8_shr(v, 6), wasm_i16x8_shl(wasm_v128_and(v, low6), 8)), marks);
        const auto m = static_cast<unsigned>(wasm_i16x8_bitmask(ascii));
        wasm_v128_store(out, wasm_i8x16_swizzle(wasm_v128_bitselect(v, pairs, ascii),
                                                wasm_v128_load(pair_gather.at[m])));
        const auto wider = static_cast<unsigned>(wasm_i16x8_bitmask(wasm_u16x8_ge(v, wide)));
        if (wider == 0) {
            out += 16 - __builtin_popcount(m);
            i += 8;
            continue;
        }
        const auto k = static_cast<unsigned>(__builtin_ctz(wider));
        out += 2 * k - static_cast<unsigned>(__builtin_popcount(m & ((1u << k) - 1)));
        i += k;
        out = put_utf8(out, units, i, count);
    }
#else
    static_cast<void>(dense);
#endif
    return static_cast<std::size_t>(write_utf8(out, units, i, count) - input);
}

// Whether a text holds a byte from 128 up.
bool has_high_byte(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Fills room records from dest on with the scan's next tokens; returns how many.
// What own_text found of a token.
enum class owning { done, needs_utf8, out_of_memory };

// Gives record r the owned text of its token v, as the tokenizer makes it,
// where it differs from the view; in_arena is set when it is in the arena.
owning own_text(const exprlex::token_view& v, std::uint32_t* r, bool& in_arena) {
    // The owned text and the arena grow to hold a long token, and a failed
    // allocation would end the module: make sure first that memory holds it
    // a few times over.
    if (v.text.size() > (1u << 16)) {
        void* spare = std::malloc(v.text.size() * 3);
        if (spare == nullptr) {
            return owning::out_of_memory;
        }
        std::free(spare);
    }
    s.token.assign_view(v);
    if (std::string_view(s.token.text) == v.text) {
        return owning::done;
    }
    ++s.owned_count;
    if (s.narrow && has_high_byte(v.text)) {
        // An owned text is made of the text's bytes, which the narrow form
        // stands in for: an escaped one is resolved from the string's own
        // characters, any other from the UTF-8 form.
        if (!v.escaped) {
            return owning::needs_utf8;
        }
        if (s.units == nullptr) {
            r[r_kind] |= flag_unescape;
            return owning::done;
        }
        // Its value is as many code units as the narrow form's, each from
        // 128 up passing through unescaping as it stands.
        s.utf8.resize(v.text.size() * 3);
        char* const body = s.utf8.data();
        char* end = write_utf8(body, s.units, v.offset, v.offset + v.text.size());
        end = exprlex::chars::unescape_to(body, body, end);
        r[r_text_begin] = u32(s.arena_units);
        s.arena.append(body, static_cast<std::size_t>(end - body));
        s.arena_units += s.token.text.size();
        r[r_text_end] = u32(s.arena_units);
        r[r_kind] |= flag_owned;
        in_arena = true;
        return owning::done;
    }
    // With the units, the text is ASCII: its bytes are its code units.
    const bool units = s.units != nullptr;
    r[r_text_begin] = u32(units ? s.arena_units : s.arena.size());
    s.arena += s.token.text;
    s.arena_units += s.token.text.size();
    r[r_text_end] = u32(units ? s.arena_units : s.arena.size());
    r[r_kind] |= flag_owned;
    in_arena = true;
    return owning::done;
}

// Fills room records from dest on with the scan's next tokens; returns how many.
template <typename Field>
std::size_t fill_records_to(Field* dest, std::size_t room) {
    std::size_t n = 0;
    s.arena.clear();
    s.arena_units = 0;
    s.owned_count = 0;
    const bool narrow = s.narrow;
    const bool owned = s.owned;
    const bool map = s.map_units;
    const bool stop = s.stop_at_failure;
    exprlex::scanner& scanner = s.scanner;
    exprlex::token_view v;
    while (n < room && scanner.next(v)) {
        if (narrow && v.kind == exprlex::token_kind::error && has_high_byte(v.text)) {
            s.done = true;
            return needs_utf8;
        }
        const std::uint32_t kind = static_cast<std::uint32_t>(v.kind) |
                                   (v.escaped ? flag_escaped : 0) |
                                   (v.is_failure() ? flag_failure : 0);
        Field* const to = dest + n * record_size;
        if (!owned && !map) {
            to[r_begin] = static_cast<Field>(v.source_begin());
            to[r_end] = static_cast<Field>(v.source_end());
            to[r_text_begin] = static_cast<Field>(v.offset);
            to[r_text_end] = static_cast<Field>(v.offset + v.text.size());
            to[r_kind] = static_cast<Field>(kind);
        } else {
            // A record of 32-bit fields is made in place, any other beside.
            std::uint32_t local[record_size];
            std::uint32_t* const r =
                std::is_same_v<Field, std::uint32_t> ? reinterpret_cast<std::uint32_t*>(to) : local;
            r[r_begin] = u32(v.source_begin());
            r[r_end] = u32(v.source_end());
            r[r_text_begin] = u32(v.offset);
            r[r_text_end] = u32(v.offset + v.text.size());
            r[r_kind] = kind;
            bool in_arena = false;
            if (owned) {
                const owning o = own_text(v, r, in_arena);
                if (o != owning::done) {
                    s.done = true;
                    return o == owning::needs_utf8 ? needs_utf8 : out_of_memory;
                }
            }
            if (map) {
                map_to_units(r, in_arena);
            }
            if constexpr (!std::is_same_v<Field, std::uint32_t>) {
                for (std::size_t f = 0; f < record_size; ++f) {
                    to[f] = static_cast<Field>(r[f]);
                }
            }
        }
        ++n;
        if (stop && v.is_failure()) {
            s.done = true;
            break;
        }
    }
    if (n < room) {
        s.done = true;
    }
    return n;
}

std::size_t fill_records() {
    if (s.short_records) {
        // Only a scan's first batch goes to the pool.
        s.short_records = false;
        // Made in the batch, then narrowed into the pool.
        const std::size_t room = std::min((pool_fields - s.pool_at) / record_size, batch_size);
        const std::size_t n = fill_records_to(out.records, room);
        if (n <= room) {
            std::uint16_t* const to = pool + s.pool_at;
            for (std::size_t i = 0; i < n * record_size; ++i) {
                to[i] = static_cast<std::uint16_t>(out.records[i]);
            }
        }
        return n;
    }
    return fill_records_to(out.records, batch_size);
}

std::size_t fill_arrays() {
    std::size_t n = 0;
    exprlex::token_view v;
    while (n < batch_size && s.scanner.next(v)) {
        const std::size_t begin = v.source_begin();
        out.offsets[n] = u32(begin);
        out.lengths[n] = u32(v.source_end() - begin);
        out.kinds[n] = static_cast<std::uint8_t>(v.kind);
        ++n;
    }
    if (n < batch_size) {
        s.done = true;
    }
    return n;
}

// What the render functions below made last.
std::string rendered;

// A view of the token whose text is input[text_at, text_at + size) and
// whose offset is offset, as the scanner handed it out.
exprlex::token_view view_at(int kind, int escaped, std::size_t text_at, std::size_t size,
                            std::size_t offset) {
    exprlex::token_view v;
    v.kind = static_cast<exprlex::token_kind>(kind);
    v.text = std::string_view(input + text_at, size);
    v.offset = offset;
    v.escaped = escaped != 0;
    return v;
}

}  // namespace

// The input buffer, able to hold size bytes; null when memory cannot hold them.
EXPRLEX_EXPORT(xl_input) char* xl_input(std::size_t size) {
    if (size > input_capacity || input == nullptr) {
        std::free(input);
        input_capacity = 0;
        input = static_cast<char*>(std::malloc(size > 0 ? size : 1));
        if (input == nullptr) {
            return nullptr;
        }
        input_capacity = size;
    }
    return input;
}

// Starts a scan of the input's first size bytes, with the scanner's options
// (scan_options' bits: comments, blanks) as tokens too.
EXPRLEX_EXPORT(xl_begin)
void xl_begin(std::size_t size, int map_units, int stop_at_failure, int owned, unsigned options,
              int narrow) {
    const std::string_view text(input, size);
    const auto scan_options = static_cast<exprlex::scan_options>(options);
    if (size < plain_below) {
        s.scanner = exprlex::scanner(text, exprlex::detail::scan_path::plain, scan_options);
    } else {
        s.scanner = exprlex::scanner(text, scan_options);
    }
    s.map_units = map_units != 0;
    s.stop_at_failure = stop_at_failure != 0;
    s.owned = owned != 0;
    s.narrow = narrow != 0;
    s.units = nullptr;
    s.done = false;
    s.short_records = false;
    if (s.map_units) {
        s.places.start(std::string_view(input, size));
    }
}

// Fills the next batch in the given mode and returns its token count; none
// once the scan is over.
EXPRLEX_EXPORT(xl_fill) std::size_t xl_fill(int m) {
    if (s.done) {
        return 0;
    }
    return m == mode_arrays ? fill_arrays() : fill_records();
}

// Starts a scan as xl_begin does, with the flags as bits (1: map to units,
// 2: stop at the first failure, 4: owned texts, 8: arrays rather than
// records, 16: the first batch's records into the pool from field pool_at,
// for a text of up to xl_pool_text_limit bytes, 32: the text is a string's
// narrow form, 128: the text is the size UTF-16 code units of a string, from
// the first 8-aligned byte past size on, to be scanned in its narrow form,
// or as it is when all are ASCII; with 64 as well, in its UTF-8 form,
// written from them, by the way for many units above 127 with 256), and fills its
// first batch: a short text's whole scan in one call. A text has at most a
// token a byte, so a pool with room for more than size records takes the
// whole scan; with less room, as many records as fit.
EXPRLEX_EXPORT(xl_scan)
std::size_t xl_scan(std::size_t size, unsigned flags, unsigned options, std::size_t pool_at) {
    const std::uint16_t* units = nullptr;
    if ((flags & 128u) != 0) {
        // The units lie past the room of the text's narrow form, 8-aligned.
        const std::size_t units_at = (size + 7) & ~std::size_t{7};
        if (units_at + 2 * size <= input_capacity && size <= input_capacity) {
            units = reinterpret_cast<const std::uint16_t*>(input + units_at);
            if ((flags & 64u) != 0) {
                // Scanned in its UTF-8 form, as JavaScript's encoder would have written it.
                size = utf8_from_units(units, size, (flags & 256u) != 0);
                units = nullptr;
            } else if (narrow(units, size)) {
                flags |= 32u;
            } else {
                units = nullptr;
            }
        }
    }
    xl_begin(size, static_cast<int>(flags & 1u), static_cast<int>(flags & 2u),
             static_cast<int>(flags & 4u), options, static_cast<int>(flags & 32u));
    s.units = units;
    if ((flags & 16u) != 0 && size <= pool_text_limit && pool_at <= pool_fields) {
        s.short_records = true;
        s.pool_at = pool_at;
    }
    return xl_fill((flags & 8u) != 0 ? mode_arrays : mode_records);
}

EXPRLEX_EXPORT(xl_pool) const std::uint16_t* xl_pool() {
    return pool;
}
EXPRLEX_EXPORT(xl_pool_fields) std::size_t xl_pool_fields() {
    return pool_fields;
}
EXPRLEX_EXPORT(xl_pool_text_limit) std::size_t xl_pool_text_limit() {
    return pool_text_limit;
}

// The layout of a record, for JavaScript to read them by: the record's size
// in 32-bit words, the places of its fields, the flags, and the bits of the kind.
EXPRLEX_EXPORT(xl_record_layout) const std::uint32_t* xl_record_layout() {
    static const std::uint32_t layout[] = {
        record_size, r_begin,      r_end,      r_text_begin, r_text_end,    r_kind,
        kind_mask,   flag_escaped, flag_owned, flag_failure, flag_unescape,
    };
    return layout;
}

EXPRLEX_EXPORT(xl_records) const std::uint32_t* xl_records() {
    return out.records;
}
EXPRLEX_EXPORT(xl_offsets) const std::uint32_t* xl_offsets() {
    return out.offsets;
}
EXPRLEX_EXPORT(xl_lengths) const std::uint32_t* xl_lengths() {
    return out.lengths;
}
EXPRLEX_EXPORT(xl_kinds) const std::uint8_t* xl_kinds() {
    return out.kinds;
}
EXPRLEX_EXPORT(xl_batch_size) std::size_t xl_batch_size() {
    return batch_size;
}

// The owned texts of the last batch.
EXPRLEX_EXPORT(xl_arena) const char* xl_arena() {
    return s.arena.data();
}
EXPRLEX_EXPORT(xl_arena_size) std::size_t xl_arena_size() {
    return s.arena.size();
}
// How many of the last batch's records have owned texts.
EXPRLEX_EXPORT(xl_owned_count) std::size_t xl_owned_count() {
    return s.owned_count;
}

// Resolves the escapes of the input's first size bytes in place; returns the new size.
EXPRLEX_EXPORT(xl_unescape) std::size_t xl_unescape(std::size_t size) {
    return static_cast<std::size_t>(exprlex::chars::unescape_to(input, input, input + size) -
                                    input);
}

namespace {

// The line index of a text, kept while JavaScript copies its line starts.
struct lines_session {
    std::optional<exprlex::line_index> index;
    std::optional<exprlex::unit_map> map;
    std::size_t size = 0;
    bool map_units = false;
};

lines_session lines;

}  // namespace

// Indexes the lines of the input's first size bytes; returns the line
// count, or none when memory cannot hold the index.
EXPRLEX_EXPORT(xl_lines_begin) std::size_t xl_lines_begin(std::size_t size, int map_units) {
    lines.index.reset();
    // The index's vector grows as it is built, and a failed allocation would
    // end the module: make sure first that memory holds it a few times over.
    std::size_t feeds = 0;
    for (const char* p = input; (p = static_cast<const char*>(std::memchr(
                                     p, '\n', size - static_cast<std::size_t>(p - input))));
         ++p) {
        ++feeds;
    }
    void* room = std::malloc((feeds + 1) * sizeof(std::size_t) * 3);
    if (room == nullptr) {
        return 0;
    }
    std::free(room);
    lines.index.emplace(std::string_view(input, size));
    lines.size = size;
    lines.map_units = map_units != 0;
    lines.map.emplace(std::string_view(input, size), exprlex::text_unit::utf16);
    return lines.index->line_count();
}

// Writes the starts of the lines from first (0-based) on into the batch's
// offsets, in code units when mapping, and returns how many it wrote.
EXPRLEX_EXPORT(xl_lines_fill) std::size_t xl_lines_fill(std::size_t first) {
    const exprlex::line_index& index = *lines.index;
    std::size_t n = 0;
    for (std::size_t line = first + 1; line <= index.line_count() && n < batch_size; ++line) {
        // Every line but the first starts just past the line feed that ends the one before.
        std::size_t start = 0;
        if (line > 1) {
            const std::string_view before = index.line(line - 1);
            start = static_cast<std::size_t>(before.data() - input) + before.size() + 1;
        }
        if (lines.map_units) {
            start = (*lines.map)(start);
        }
        out.offsets[n++] = u32(start);
    }
    return n;
}

EXPRLEX_EXPORT(xl_lines_end) void xl_lines_end() {
    lines.index.reset();
    lines.map.reset();
}

EXPRLEX_EXPORT(xl_kind_code_limit) int xl_kind_code_limit() {
    return exprlex::kind_code_limit;
}
EXPRLEX_EXPORT(xl_is_kind) int xl_is_kind(int kind) {
    return exprlex::is_kind(static_cast<exprlex::token_kind>(kind)) ? 1 : 0;
}
EXPRLEX_EXPORT(xl_kind_name) const char* xl_kind_name(int kind) {
    return exprlex::kind_name(static_cast<exprlex::token_kind>(kind));
}
EXPRLEX_EXPORT(xl_error_message) const char* xl_error_message(int kind) {
    return exprlex::error_message(static_cast<exprlex::token_kind>(kind));
}
EXPRLEX_EXPORT(xl_kind_family) const char* xl_kind_family(int kind) {
    return exprlex::kind_family(static_cast<exprlex::token_kind>(kind));
}
EXPRLEX_EXPORT(xl_version) const char* xl_version() {
    return EXPRLEX_VERSION_STRING;
}

// exprlex-dump's words, for the dump module. Each takes a token as a view
// of the input, line and column from JavaScript's line index, and leaves its
// text in xl_rendered.
EXPRLEX_EXPORT(xl_rendered) const char* xl_rendered() {
    return rendered.data();
}

// The token's line of exprlex-dump --json, without its line feed.
EXPRLEX_EXPORT(xl_render_json)
std::size_t xl_render_json(int kind, int escaped, std::size_t text_at, std::size_t size,
                           std::size_t offset, std::size_t line, std::size_t column) {
    dump::assign_listed(s.token, view_at(kind, escaped, text_at, size, offset));
    rendered.clear();
    dump::append_json_token(rendered, s.token, exprlex::position{line, column});
    rendered.pop_back();
    return rendered.size();
}

// The token's text as exprlex-dump lists it.
EXPRLEX_EXPORT(xl_render_text)
std::size_t xl_render_text(int kind, int escaped, std::size_t text_at, std::size_t size) {
    dump::assign_listed(s.token, view_at(kind, escaped, text_at, size, 0));
    rendered.clear();
    dump::append_escaped(rendered, s.token.text);
    return rendered.size();
}

// The diagnostic of an error token, over the first window bytes of the
// input, which hold the line its diagnostic points into; the input's next
// name_size bytes are the input's name. A line longer than twice around
// bytes is cut around the caret; 0 takes exprlex-dump's 512.
EXPRLEX_EXPORT(xl_render_diagnostic)
std::size_t xl_render_diagnostic(int kind, int escaped, std::size_t text_at, std::size_t size,
                                 std::size_t offset, std::size_t line, std::size_t column,
                                 std::size_t window, std::size_t name_size, std::size_t around) {
    dump::assign_listed(s.token, view_at(kind, escaped, text_at, size, offset));
    rendered = dump::diagnostic(std::string_view(input + window, name_size),
                                std::string_view(input, window), s.token,
                                exprlex::position{line, column}, around == 0 ? 512 : around);
    rendered.pop_back();
    return rendered.size();
}

// The closing line of exprlex-dump --json for the input named by the input's
// first name_size bytes; errors is written when it is not negative.
EXPRLEX_EXPORT(xl_render_summary)
std::size_t xl_render_summary(std::size_t name_size, int ok, std::size_t end_offset, long errors) {
    rendered.clear();
    const std::size_t count = errors < 0 ? 0 : static_cast<std::size_t>(errors);
    dump::append_json_summary(rendered, std::string_view(input, name_size), ok != 0, end_offset,
                              errors < 0 ? nullptr : &count);
    rendered.pop_back();
    return rendered.size();
}
