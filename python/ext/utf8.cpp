// The UTF-8 form of a str, written from its characters into a buffer that
// the lexer keeps: CPython's encoder makes a new bytes object a character
// at a time, which costs a non-ASCII text more than scanning it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "binding.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace binding {

namespace {

// Characters go sixteen at a time while they are ASCII.
constexpr std::size_t group = 16;

// Writes the UTF-8 of the character c that is not ASCII; null at a lone surrogate.
inline unsigned char* encode_one(std::uint32_t c, unsigned char* out) {
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xc0 | c >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3f));
        return out + 2;
    }
    if (c < 0x10000) {
        if (c >= 0xd800 && c <= 0xdfff) {
            return nullptr;
        }
        out[0] = static_cast<unsigned char>(0xe0 | c >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3f));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3f));
        return out + 3;
    }
    out[0] = static_cast<unsigned char>(0xf0 | c >> 18);
    out[1] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3f));
    out[2] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3f));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3f));
    return out + 4;
}

#if defined(__SSE2__)
// The sixteen characters at in as bytes (ASCII ones exact) into out, and a
// mask of those that are not ASCII.
inline unsigned ascii_group(const Py_UCS1* in, unsigned char* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}

inline unsigned ascii_group(const Py_UCS2* in, unsigned char* out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    const __m128i wide = _mm_set1_epi16(static_cast<short>(0xff80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, wide), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(b, wide), zero));
    return ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xffffu;
}

inline unsigned ascii_group(const Py_UCS4* in, unsigned char* out) {
    const auto* const p = reinterpret_cast<const __m128i*>(in);
    const __m128i a = _mm_loadu_si128(p);
    const __m128i b = _mm_loadu_si128(p + 1);
    const __m128i c = _mm_loadu_si128(p + 2);
    const __m128i d = _mm_loadu_si128(p + 3);
    // Characters end at U+10FFFF, so signed packing keeps ASCII exact.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    const __m128i top = _mm_set1_epi32(0x7f);
    const __m128i wide =
        _mm_packs_epi16(_mm_packs_epi32(_mm_cmpgt_epi32(a, top), _mm_cmpgt_epi32(b, top)),
                        _mm_packs_epi32(_mm_cmpgt_epi32(c, top), _mm_cmpgt_epi32(d, top)));
    return static_cast<unsigned>(_mm_movemask_epi8(wide));
}
#endif

// Writes the UTF-8 of n characters from in to out, which has room for the
// longest form and 16 bytes more; the end of what it wrote, or null at a
// lone surrogate.
template <class Char>
unsigned char* encode(const Char* in, std::size_t n, unsigned char* out) {
    const Char* const end = in + n;
#if defined(__SSE2__)
    // The ASCII characters before the first other one go in one step.
    while (end - in >= static_cast<std::ptrdiff_t>(group)) {
        const unsigned wide = ascii_group(in, out);
        if (wide == 0) {
            in += group;
            out += group;
            continue;
        }
        const auto ascii = static_cast<unsigned>(__builtin_ctz(wide));
        in += ascii;
        out += ascii;
        out = encode_one(*in++, out);
        if (out == nullptr) {
            return nullptr;
        }
    }
#endif
    while (in < end) {
        const std::size_t left = static_cast<std::size_t>(end - in);
        const std::size_t count = left < group ? left : group;
        Char any = 0;
        for (std::size_t i = 0; i < count; ++i) {
            any |= in[i];
        }
        if (any < 0x80) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = static_cast<unsigned char>(in[i]);
            }
            in += count;
            out += count;
            continue;
        }
        for (const Char* const stop = in + count; in < stop; ++in) {
            if (*in < 0x80) {
                *out++ = static_cast<unsigned char>(*in);
            } else if ((out = encode_one(*in, out)) == nullptr) {
                return nullptr;
            }
        }
    }
    return out;
}

// Writes the characters of well-formed UTF-8 from p to end into out.
template <class Char>
void decode(const unsigned char* p, const unsigned char* end, Char* out) {
    while (p < end) {
        const std::uint32_t lead = *p;
        if (lead < 0x80) {
            *out++ = static_cast<Char>(lead);
            ++p;
        } else if (lead < 0xe0) {
            *out++ = static_cast<Char>((lead & 0x1f) << 6 | (p[1] & 0x3fu));
            p += 2;
        } else if (lead < 0xf0) {
            *out++ = static_cast<Char>((lead & 0x0f) << 12 | (p[1] & 0x3fu) << 6 | (p[2] & 0x3fu));
            p += 3;
        } else {
            *out++ = static_cast<Char>((lead & 0x07) << 18 | (p[1] & 0x3fu) << 12 |
                                       (p[2] & 0x3fu) << 6 | (p[3] & 0x3fu));
            p += 4;
        }
    }
}

// Writes a byte for each of n characters from in to out: an ASCII one as
// itself, any other as a byte from 128 up. False at a lone surrogate.
template <class Char>
bool narrow(const Char* in, std::size_t n, unsigned char* out) {
    const Char* const end = in + n;
    bool surrogate = false;
#if defined(__SSE2__)
    const __m128i mask = sizeof(Char) == 2 ? _mm_set1_epi16(static_cast<short>(0xf800))
                                           : _mm_set1_epi32(static_cast<int>(0xfffff800u));
    const __m128i lone =
        sizeof(Char) == 2 ? _mm_set1_epi16(static_cast<short>(0xd800)) : _mm_set1_epi32(0xd800);
    __m128i seen = _mm_setzero_si128();
    while (end - in >= static_cast<std::ptrdiff_t>(group)) {
        const auto* const p = reinterpret_cast<const __m128i*>(in);
        __m128i packed;
        if (sizeof(Char) == 2) {
            const __m128i a = _mm_loadu_si128(p);
            const __m128i b = _mm_loadu_si128(p + 1);
            seen = _mm_or_si128(seen, _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, mask), lone),
                                                   _mm_cmpeq_epi16(_mm_and_si128(b, mask), lone)));
            // Packing saturates as signed: each character is first made a
            // byte, its low seven bits and the high bit of one not ASCII.
            const __m128i wide = _mm_set1_epi16(static_cast<short>(0xff80));
            const __m128i low = _mm_set1_epi16(0x7f);
            const __m128i top = _mm_set1_epi16(0x80);
            const __m128i zero = _mm_setzero_si128();
            const auto byte_of = [&](__m128i v) {
                const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, wide), zero);
                return _mm_or_si128(_mm_and_si128(v, low), _mm_andnot_si128(ascii, top));
            };
            packed = _mm_packus_epi16(byte_of(a), byte_of(b));
        } else {
            const __m128i a = _mm_loadu_si128(p);
            const __m128i b = _mm_loadu_si128(p + 1);
            const __m128i c = _mm_loadu_si128(p + 2);
            const __m128i d = _mm_loadu_si128(p + 3);
            seen = _mm_or_si128(
                seen, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(a, mask), lone),
                                                _mm_cmpeq_epi32(_mm_and_si128(b, mask), lone)),
                                   _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(c, mask), lone),
                                                _mm_cmpeq_epi32(_mm_and_si128(d, mask), lone))));
            // Characters end at U+10FFFF: signed packing keeps ASCII exact and
            // leaves every other character at 128 and up.
            packed = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
        in += group;
        out += group;
    }
    surrogate = _mm_movemask_epi8(seen) != 0;
#endif
    for (; in < end; ++in) {
        const std::uint32_t c = *in;
        surrogate |= c >= 0xd800 && c <= 0xdfff;
        *out++ = static_cast<unsigned char>(c < 0x80 ? c : 0x80);
    }
    return !surrogate;
}

}  // namespace

bool narrow_of(PyObject* str, byte_buffer& out, bool& surrogate) {
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str));
    if (!out.reserve(n + 1)) {
        return false;
    }
    auto* const to = reinterpret_cast<unsigned char*>(out.data());
    const void* const data = PyUnicode_DATA(str);
    surrogate = PyUnicode_KIND(str) == PyUnicode_2BYTE_KIND
                    ? !narrow(static_cast<const Py_UCS2*>(data), n, to)
                    : !narrow(static_cast<const Py_UCS4*>(data), n, to);
    return !surrogate;
}

PyObject* str_of_utf8(const char* data, std::size_t size) {
    const auto* const p = reinterpret_cast<const unsigned char*>(data);
    // The widest character shows in the largest byte: a lead of C4 and up
    // begins one past U+00FF, of F0 and up one past U+FFFF.
    unsigned top = 0;
    std::size_t continuations = 0;
    for (std::size_t i = 0; i < size; ++i) {
        top = p[i] > top ? p[i] : top;
        continuations += (p[i] & 0xc0u) == 0x80u;
    }
    const Py_UCS4 widest = top < 0x80 ? 0x7f : top < 0xc4 ? 0xff : top < 0xf0 ? 0xffff : 0x10ffff;
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(size - continuations), widest);
    if (str == nullptr) {
        return nullptr;
    }
    switch (PyUnicode_KIND(str)) {
        case PyUnicode_1BYTE_KIND: decode(p, p + size, PyUnicode_1BYTE_DATA(str)); break;
        case PyUnicode_2BYTE_KIND: decode(p, p + size, PyUnicode_2BYTE_DATA(str)); break;
        default: decode(p, p + size, PyUnicode_4BYTE_DATA(str)); break;
    }
    return str;
}

bool byte_buffer::reserve(std::size_t n) {
    if (n <= room_) {
        return true;
    }
    void* p = std::realloc(data_, n);
    if (p == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    data_ = static_cast<char*>(p);
    room_ = n;
    return true;
}

void byte_buffer::trim(std::size_t keep) {
    if (room_ > keep) {
        std::free(data_);
        data_ = nullptr;
        room_ = 0;
    }
}

bool utf8_of(PyObject* str, byte_buffer& out, std::size_t& size) {
    const auto n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str));
    const int kind = PyUnicode_KIND(str);
    // A character of kind k bytes takes at most k + 1 bytes of UTF-8 (4 for
    // the widest, whose characters end at U+10FFFF).
    const std::size_t most = kind == PyUnicode_4BYTE_KIND ? 4 : static_cast<std::size_t>(kind) + 1;
    if (n > PY_SSIZE_T_MAX / most) {
        PyErr_NoMemory();
        return false;
    }
    if (!out.reserve(n * most + group)) {
        return false;
    }
    auto* const begin = reinterpret_cast<unsigned char*>(out.data());
    const void* const data = PyUnicode_DATA(str);
    unsigned char* end = nullptr;
    switch (kind) {
        case PyUnicode_1BYTE_KIND: end = encode(static_cast<const Py_UCS1*>(data), n, begin); break;
        case PyUnicode_2BYTE_KIND: end = encode(static_cast<const Py_UCS2*>(data), n, begin); break;
        default: end = encode(static_cast<const Py_UCS4*>(data), n, begin); break;
    }
    if (end == nullptr) {
        // A lone surrogate: CPython's encoder raises its UnicodeEncodeError.
        PyObject* encoded = PyUnicode_AsUTF8String(str);
        if (encoded == nullptr) {
            return false;
        }
        Py_DECREF(encoded);
        PyErr_SetString(PyExc_SystemError, "a lone surrogate that str.encode took");
        return false;
    }
    size = static_cast<std::size_t>(end - begin);
    return true;
}

}  // namespace binding
