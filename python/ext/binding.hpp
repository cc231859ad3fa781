// What the parts of the extension share: the Token type, the kinds, and the
// texts the lexer reads.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "exprlex/token.hpp"

namespace binding {

// Every kind code is below the library's limit.
constexpr int kind_code_count = exprlex::kind_code_limit;

// The Kind member of a code, or null for a code that no kind has. Filled
// once, by set_kinds, when the package is imported.
PyObject* kind_object(int code);
// Makes a Kind member for every code kind_name knows; false with an error set.
bool set_kinds(PyObject* kind_class);

// The Token type, and a new token that takes over text and value (value may
// be null: the token then makes it from text when asked). Null on failure;
// text and value are released in any case.
extern PyTypeObject token_type;
bool ready_token_type();
PyObject* new_token(exprlex::token_kind kind, PyObject* text, PyObject* value, Py_ssize_t offset,
                    Py_ssize_t end, bool escaped);

// Makes a str's characters readable through PyUnicode_DATA: always so from
// Python 3.12 on, where strings are made so; false with an error set.
inline bool ready(PyObject* str) {
#if PY_VERSION_HEX < 0x030C0000
    return PyUnicode_READY(str) == 0;
#else
    (void)str;
    return true;
#endif
}

// The value of a string body: its escapes resolved by the library, as str or
// bytes as raw is. Null with an error set on failure.
PyObject* unescape_object(PyObject* raw);

// A block of bytes that grows as needed and is kept for the next use.
class byte_buffer {
  public:
    byte_buffer() = default;
    byte_buffer(const byte_buffer&) = delete;
    byte_buffer& operator=(const byte_buffer&) = delete;
    ~byte_buffer() { std::free(data_); }

    char* data() { return data_; }
    // Room for n bytes; false with MemoryError set when there is no memory for it.
    bool reserve(std::size_t n);
    // Frees the block if it is larger than keep bytes.
    void trim(std::size_t keep);

  private:
    char* data_ = nullptr;
    std::size_t room_ = 0;
};

// Writes the UTF-8 form of a str that is not all ASCII into out, and its
// size; false with an error set: UnicodeEncodeError for a lone surrogate,
// as str.encode gives.
bool utf8_of(PyObject* str, byte_buffer& out, std::size_t& size);

// Writes a byte for each character of a str of two or four bytes a
// character into out: an ASCII one as itself, any other as a byte from 128
// up. False with MemoryError set, or with surrogate true (and no error set)
// for a str with a lone surrogate.
bool narrow_of(PyObject* str, byte_buffer& out, bool& surrogate);

// The str of well-formed UTF-8 (as the UTF-8 form of a str and the parts of
// it that hold whole characters are), or null with MemoryError.
PyObject* str_of_utf8(const char* data, std::size_t size);

// A text argument as the lexer reads it: the bytes of a bytes-like object, or
// the UTF-8 form of a str. Holds what it reads from: a reference to the
// object, the buffer export of a bytes-like one (so that it cannot be resized
// or closed meanwhile), and and the UTF-8 form of a str that is not all ASCII, whose
// memory a text_source keeps for the next text if it is not large.
class text_source {
  public:
    enum class form : std::uint8_t {
        ascii,  // a str of ASCII characters: its bytes are its characters
        // Any other str, read first a byte a character: an ASCII one as
        // itself, any other as a byte from 128 up (its own bytes for a str
        // of one byte a character). The lexer takes every such byte alike,
        // inside strings and comments as one more character of them, so
        // there the tokens are those of the UTF-8 form, in characters.
        narrow,
        mapped,  // a str read by its UTF-8 form: byte offsets are mapped to characters
        bytes,   // a bytes-like object
    };

    text_source() = default;
    text_source(const text_source&) = delete;
    text_source& operator=(const text_source&) = delete;
    ~text_source() { close(); }

    // Reads obj; false with TypeError (naming function) for anything but a
    // str (unless allow_str is false) or a bytes-like object.
    bool open(PyObject* obj, const char* function, bool allow_str = true);
    // Lets go of the object, its buffer and the encoded form. Needs the GIL.
    void close();
    // Reads a narrow str by its UTF-8 form from now on; false with an error set.
    bool widen();

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    form kind() const { return form_; }
    // The str or the bytes-like object.
    PyObject* object() const { return object_; }

  private:
    PyObject* object_ = nullptr;
    // The narrow or the UTF-8 form of a str that is not all ASCII.
    byte_buffer encoded_;
    Py_buffer buffer_{};
    bool buffered_ = false;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    form form_ = form::bytes;
};

// Inputs from this size on are scanned with the GIL released.
constexpr std::size_t release_gil_at = std::size_t{1} << 16;

// The scan iterator's type, a new iterator over obj, and tokenize.
extern PyTypeObject scan_type;
bool ready_scan_type();
PyObject* scan_new(PyObject* obj, exprlex::scan_options options = exprlex::scan_options::none);
PyObject* tokenize(PyObject* obj);

// An array of plain items that grows by realloc, which moves a large block
// by remapping its pages rather than copying them. The block of the last
// array of its type to be freed is kept for the next one, if it is not too
// large: a new block's pages each fault on their first write, which costs a
// scan_arrays over dense text as much as a third of its time.
template <class T>
class growing_array {
  public:
    growing_array() = default;
    growing_array(const growing_array&) = delete;
    growing_array& operator=(const growing_array&) = delete;
    ~growing_array() { recycle(items_, room_); }

    // Frees a block of room items that release gave, or keeps it for the next array.
    static void recycle(T* items, std::size_t room) {
        void* none = nullptr;
        if (items == nullptr || room * sizeof(T) > spare_limit ||
            !spare_.compare_exchange_strong(none, items)) {
            std::free(items);
        }
    }

    // Hands the block over to the caller, who gives it to recycle.
    T* release() {
        T* const items = items_;
        items_ = nullptr;
        size_ = 0;
        room_ = 0;
        return items;
    }
    std::size_t room() const { return room_; }

    void swap(growing_array& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(size_, other.size_);
        std::swap(room_, other.room_);
    }

    T* data() { return items_; }
    std::size_t size() const { return size_; }
    void set_size(std::size_t n) { size_ = n; }
    // Room for n items in all; false when there is no memory for it.
    bool reserve(std::size_t n) {
        if (items_ == nullptr) {
            items_ = static_cast<T*>(spare_.exchange(nullptr));
        }
        void* p = std::realloc(items_, n * sizeof(T));
        if (p == nullptr) {
            return false;
        }
        items_ = static_cast<T*>(p);
        room_ = n;
        return true;
    }

  private:
    static constexpr std::size_t spare_limit = std::size_t{16} << 20;
    static inline std::atomic<void*> spare_{nullptr};

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

// scan_arrays() and the type of its result.
extern PyTypeObject token_arrays_type;
bool ready_token_arrays_type();
PyObject* scan_arrays(PyObject* obj, exprlex::scan_options options = exprlex::scan_options::none);

}  // namespace binding
