// scan(), tokenize() and scan_arrays(): the library's scanner over a Python
// text, its tokens made into Token objects from chunks scanned ahead.
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "binding.hpp"
#include "exprlex/scanner.hpp"

namespace binding {

bool text_source::open(PyObject* obj, const char* function, bool allow_str) {
    close();
    if (PyUnicode_Check(obj)) {
        if (!allow_str) {
            PyErr_Format(PyExc_TypeError,
                         "%s() argument must be a bytes-like object, not str (encode it first)",
                         function);
            return false;
        }
        if (!ready(obj)) {
            return false;
        }
        if (PyUnicode_IS_ASCII(obj)) {
            form_ = form::ascii;
            data_ = reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(obj));
            size_ = static_cast<std::size_t>(PyUnicode_GET_LENGTH(obj));
        } else {
            // Lone surrogates have no UTF-8 form: UnicodeEncodeError, as str.encode gives.
            encoded_ = PyUnicode_AsUTF8String(obj);
            if (encoded_ == nullptr) {
                return false;
            }
            form_ = form::mapped;
            data_ = PyBytes_AS_STRING(encoded_);
            size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(encoded_));
        }
    } else if (PyObject_CheckBuffer(obj)) {
        if (PyObject_GetBuffer(obj, &buffer_, PyBUF_SIMPLE) < 0) {
            return false;
        }
        buffered_ = true;
        form_ = form::bytes;
        data_ = static_cast<const char*>(buffer_.buf);
        size_ = static_cast<std::size_t>(buffer_.len);
    } else {
        PyErr_Format(PyExc_TypeError,
                     "%s() argument must be str or a bytes-like object, not %.200s", function,
                     Py_TYPE(obj)->tp_name);
        return false;
    }
    Py_INCREF(obj);
    object_ = obj;
    return true;
}

void text_source::close() {
    if (buffered_) {
        PyBuffer_Release(&buffer_);
        buffered_ = false;
    }
    Py_CLEAR(encoded_);
    Py_CLEAR(object_);
    data_ = nullptr;
    size_ = 0;
}

namespace {

// Inputs from this size on are scanned with the GIL released.
constexpr std::size_t release_gil_at = std::size_t{1} << 16;

// The number of UTF-8 characters that start in first..last: every byte but
// the continuation bytes, 10xxxxxx.
std::size_t character_starts(const unsigned char* first, const unsigned char* last) {
    constexpr std::uint64_t high = 0x8080808080808080u;
    const auto total = static_cast<std::size_t>(last - first);
    std::size_t continuations = 0;
    for (; last - first >= 8; first += 8) {
        std::uint64_t w;
        std::memcpy(&w, first, 8);
        // Bit 7 of each byte whose bit 7 is set and bit 6 clear.
        for (std::uint64_t c = w & ~(w << 1) & high; c != 0; c &= c - 1) {
            ++continuations;
        }
    }
    for (; first < last; ++first) {
        continuations += (*first & 0xC0u) == 0x80u;
    }
    return total - continuations;
}

// Maps byte offsets of a UTF-8 text to character offsets, walking forward
// once: each question starts where the last one ended, or a few bytes before.
class char_counter {
  public:
    void start(const char* data) {
        data_ = reinterpret_cast<const unsigned char*>(data);
        at_ = 0;
        count_ = 0;
    }

    // The number of characters that start before byte x.
    std::size_t before(std::size_t x) {
        if (x >= at_) {
            count_ += character_starts(data_ + at_, data_ + x);
            at_ = x;
            return count_;
        }
        return count_ - character_starts(data_ + x, data_ + at_);
    }

    // The index of the character that holds byte x.
    std::size_t holding(std::size_t x) { return before(x + 1) - 1; }

  private:
    const unsigned char* data_ = nullptr;
    std::size_t at_ = 0;
    std::size_t count_ = 0;
};

// A scanned token, with its source span and its text's span in the units of
// the Python text: bytes, or characters of a str.
struct scan_item {
    exprlex::token_view view;
    std::size_t begin;
    std::size_t end;
    std::size_t text_begin;
    std::size_t text_end;
};

// The scanner over one text and the chunk of tokens it scanned ahead.
class lexer {
  public:
    static constexpr unsigned chunk_size = 512;

    bool open(PyObject* obj, const char* function) {
        if (!source_.open(obj, function)) {
            return false;
        }
        scanner_ = exprlex::scanner(std::string_view(source_.data(), source_.size()));
        counter_.start(source_.data());
        return true;
    }

    // Scans the next chunk, with the GIL released for a large text; the
    // number of tokens in it, 0 once none is left. With stop_at_failure the
    // scan ends after the first failure token, as the tokenizer's does.
    unsigned refill(bool stop_at_failure) {
        head_ = 0;
        count_ = 0;
        if (exhausted_) {
            return 0;
        }
        if (source_.size() >= release_gil_at) {
            PyThreadState* const saved = PyEval_SaveThread();
            fill(stop_at_failure);
            PyEval_RestoreThread(saved);
        } else {
            fill(stop_at_failure);
        }
        return count_;
    }

    bool empty() const { return head_ == count_; }
    const scan_item& take() { return chunk_.items[head_++]; }

    // The token scan() hands out: the text as it stands.
    PyObject* scan_token(const scan_item& it) {
        return new_token(it.view.kind, text_object(it), nullptr, static_cast<Py_ssize_t>(it.begin),
                         static_cast<Py_ssize_t>(it.end), it.view.escaped);
    }

    // The token tokenize() hands out: the text the library's tokenizer
    // stores, a string's escapes resolved.
    PyObject* owned_token(const scan_item& it) {
        try {
            owned_.assign_view(it.view);
        } catch (const std::bad_alloc&) {
            return PyErr_NoMemory();
        }
        const std::string& t = owned_.text;
        const bool bytes = source_.kind() == text_source::form::bytes;
        PyObject* text = nullptr;
        PyObject* value = nullptr;
        if (it.view.escaped) {
            text =
                bytes ? PyBytes_FromStringAndSize(t.data(), static_cast<Py_ssize_t>(t.size()))
                      : PyUnicode_DecodeUTF8(t.data(), static_cast<Py_ssize_t>(t.size()), "strict");
            // The text is the value already: keep the token from resolving it again.
            Py_XINCREF(text);
            value = text;
        } else if (t.size() != it.view.text.size()) {
            // What the tokenizer adds after the characters of the text, its
            // NUL after an error at the last character, as it stores it.
            const std::size_t n = it.view.text.size();
            if (bytes) {
                text = PyBytes_FromStringAndSize(t.data(), static_cast<Py_ssize_t>(t.size()));
            } else {
                PyObject* head = text_object(it);
                PyObject* tail = PyUnicode_DecodeUTF8(
                    t.data() + n, static_cast<Py_ssize_t>(t.size() - n), "strict");
                if (head != nullptr && tail != nullptr) {
                    text = PyUnicode_Concat(head, tail);
                }
                Py_XDECREF(head);
                Py_XDECREF(tail);
            }
        } else {
            text = text_object(it);
        }
        return new_token(it.view.kind, text, value, static_cast<Py_ssize_t>(it.begin),
                         static_cast<Py_ssize_t>(it.end), it.view.escaped);
    }

  private:
    void fill(bool stop_at_failure) {
        unsigned n = 0;
        while (n < chunk_size) {
            scan_item& it = chunk_.items[n];
            if (!scanner_.next(it.view)) {
                exhausted_ = true;
                break;
            }
            place(it);
            ++n;
            if (stop_at_failure && it.view.is_failure()) {
                exhausted_ = true;
                break;
            }
        }
        count_ = n;
    }

    // Sets the spans of a token from its view.
    void place(scan_item& it) {
        const exprlex::token_view& v = it.view;
        const std::size_t begin = v.source_begin();
        const std::size_t end = v.source_end();
        const std::size_t text_begin = v.offset;
        const std::size_t text_end = v.offset + v.text.size();
        if (source_.kind() != text_source::form::mapped) {
            it.begin = begin;
            it.end = end;
            it.text_begin = text_begin;
            it.text_end = text_end;
            return;
        }
        // The smallest run of whole characters that holds the bytes; every
        // source has a byte, a text may have none.
        it.begin = counter_.holding(begin);
        if (text_end > text_begin) {
            it.text_begin = counter_.holding(text_begin);
            it.text_end = counter_.before(text_end);
        } else {
            it.text_begin = it.text_end = counter_.before(text_begin);
        }
        it.end = counter_.before(end);
    }

    PyObject* text_object(const scan_item& it) {
        if (source_.kind() == text_source::form::bytes) {
            return PyBytes_FromStringAndSize(it.view.text.data(),
                                             static_cast<Py_ssize_t>(it.view.text.size()));
        }
        return PyUnicode_Substring(source_.object(), static_cast<Py_ssize_t>(it.text_begin),
                                   static_cast<Py_ssize_t>(it.text_end));
    }

    text_source source_;
    exprlex::scanner scanner_;
    char_counter counter_;
    exprlex::token owned_;
    bool exhausted_ = false;
    unsigned head_ = 0;
    unsigned count_ = 0;
    // The chunk, left uninitialised: each item is written before it is read,
    // and a short text should not pay for setting the whole chunk.
    union chunk {
        chunk() {}
        scan_item items[chunk_size];
    } chunk_;
};

struct scan_object {
    PyObject ob_base;
    // Null once the scan is over: the text and its buffer are let go then.
    lexer* lex;
    // Set while next() runs, which may let other threads run.
    bool busy;
};

scan_object* as_scan(PyObject* o) {
    return reinterpret_cast<scan_object*>(o);
}

void scan_finish(scan_object* s) {
    lexer* lx = s->lex;
    s->lex = nullptr;
    delete lx;
}

void scan_dealloc(PyObject* self) {
    scan_finish(as_scan(self));
    PyObject_Free(self);
}

PyObject* scan_next(PyObject* self) {
    scan_object* s = as_scan(self);
    // Making a token can run other threads (a collection, say), and scanning
    // a chunk lets them run: none of them may touch the scan meanwhile.
    if (s->busy) {
        PyErr_SetString(PyExc_ValueError, "scan iterator already executing");
        return nullptr;
    }
    lexer* lx = s->lex;
    if (lx == nullptr) {
        return nullptr;
    }
    s->busy = true;
    PyObject* out = nullptr;
    if (!lx->empty() || lx->refill(false) > 0) {
        out = lx->scan_token(lx->take());
    } else {
        scan_finish(s);
    }
    s->busy = false;
    return out;
}

}  // namespace

// Filled in by ready_scan_type, when the module is imported.
PyTypeObject scan_type{};

bool ready_scan_type() {
    // A static type holds a reference to itself, as PyVarObject_HEAD_INIT gives.
    Py_SET_REFCNT(&scan_type, 1);
    scan_type.tp_name = "exprlex.ScanIterator";
    scan_type.tp_basicsize = sizeof(scan_object);
    scan_type.tp_dealloc = scan_dealloc;
    scan_type.tp_flags = Py_TPFLAGS_DEFAULT;
    scan_type.tp_doc = "The tokens of one text, as scan() hands them out.";
    scan_type.tp_iter = PyObject_SelfIter;
    scan_type.tp_iternext = scan_next;
    return PyType_Ready(&scan_type) == 0;
}

PyObject* scan_new(PyObject* obj) {
    std::unique_ptr<lexer> lx(new (std::nothrow) lexer);
    if (!lx) {
        return PyErr_NoMemory();
    }
    if (!lx->open(obj, "scan")) {
        return nullptr;
    }
    scan_object* s = PyObject_New(scan_object, &scan_type);
    if (s == nullptr) {
        return nullptr;
    }
    s->lex = lx.release();
    s->busy = false;
    return reinterpret_cast<PyObject*>(s);
}

PyObject* tokenize(PyObject* obj) {
    std::unique_ptr<lexer> lx(new (std::nothrow) lexer);
    if (!lx) {
        return PyErr_NoMemory();
    }
    if (!lx->open(obj, "tokenize")) {
        return nullptr;
    }
    PyObject* list = PyList_New(0);
    if (list == nullptr) {
        return nullptr;
    }
    bool ok = true;
    while (lx->refill(true) > 0) {
        while (!lx->empty()) {
            const scan_item& it = lx->take();
            ok = !it.view.is_failure();
            PyObject* t = lx->owned_token(it);
            if (t == nullptr || PyList_Append(list, t) < 0) {
                Py_XDECREF(t);
                Py_DECREF(list);
                return nullptr;
            }
            Py_DECREF(t);
        }
    }
    return Py_BuildValue("(NO)", list, ok ? Py_True : Py_False);
}

bool scan_arrays(PyObject* obj, token_arrays& out) {
    text_source source;
    if (!source.open(obj, "scan_arrays", false)) {
        return false;
    }
    const std::size_t size = source.size();
    bool too_long = false;
    bool no_memory = false;
    const auto scan_all = [&] {
        exprlex::scanner scanner(std::string_view(source.data(), size));
        exprlex::token_view v;
        // Room for a token per four bytes at first, about what dense text
        // needs, then twice as much each time it runs out.
        std::size_t room = size / 4 + 16;
        std::size_t n = 0;
        bool more = true;
        while (more) {
            if (!out.kinds.reserve(room) || !out.offsets.reserve(room) ||
                !out.lengths.reserve(room)) {
                no_memory = true;
                break;
            }
            std::uint8_t* const kinds = out.kinds.data();
            std::uint64_t* const offsets = out.offsets.data();
            std::uint32_t* const lengths = out.lengths.data();
            for (; n < room; ++n) {
                if (!scanner.next(v)) {
                    more = false;
                    break;
                }
                const std::size_t begin = v.source_begin();
                const std::size_t length = v.source_end() - begin;
                kinds[n] = static_cast<std::uint8_t>(v.kind);
                offsets[n] = begin;
                lengths[n] = static_cast<std::uint32_t>(length);
                too_long |= length > UINT32_MAX;
            }
            room *= 2;
        }
        out.kinds.set_size(n);
        out.offsets.set_size(n);
        out.lengths.set_size(n);
        if (n > 0) {
            // Give back the room not used; a failure to shrink keeps the larger block.
            out.kinds.reserve(n);
            out.offsets.reserve(n);
            out.lengths.reserve(n);
        }
    };
    if (size >= release_gil_at) {
        PyThreadState* const saved = PyEval_SaveThread();
        scan_all();
        PyEval_RestoreThread(saved);
    } else {
        scan_all();
    }
    if (no_memory) {
        PyErr_NoMemory();
        return false;
    }
    if (too_long) {
        PyErr_SetString(PyExc_OverflowError, "scan_arrays(): a token is longer than 4 GiB");
        return false;
    }
    return true;
}

}  // namespace binding
