// scan() and tokenize(): the library's scanner over a Python
// text, its tokens made into Token objects from chunks scanned ahead.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "binding.hpp"
#include "exprlex/chars.hpp"
#include "exprlex/scanner.hpp"
#include "exprlex/text_units.hpp"

namespace binding {

// The narrow form of a str stands for every character from U+0080 up by
// one byte from 128 up. That gives the tokens of its UTF-8 form only while
// the library's rules keep such bytes alike; this holds the build to them.
static_assert(exprlex::chars::high_bytes_alike(),
              "the narrow form of a str needs bytes from 128 up alike");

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
        } else if (PyUnicode_KIND(obj) == PyUnicode_1BYTE_KIND) {
            form_ = form::narrow;
            data_ = reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(obj));
            size_ = static_cast<std::size_t>(PyUnicode_GET_LENGTH(obj));
        } else {
            bool surrogate = false;
            if (narrow_of(obj, encoded_, surrogate)) {
                form_ = form::narrow;
                data_ = encoded_.data();
                size_ = static_cast<std::size_t>(PyUnicode_GET_LENGTH(obj));
            } else if (!surrogate) {
                return false;
            } else {
                // Lone surrogates have no UTF-8 form: UnicodeEncodeError, as str.encode gives.
                if (!utf8_of(obj, encoded_, size_)) {
                    return false;
                }
                form_ = form::mapped;
                data_ = encoded_.data();
            }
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
        PyErr_Format(PyExc_TypeError, "%s() argument must be %s, not %.200s", function,
                     allow_str ? "str or a bytes-like object" : "a bytes-like object",
                     Py_TYPE(obj)->tp_name);
        return false;
    }
    Py_INCREF(obj);
    object_ = obj;
    return true;
}

bool text_source::widen() {
    if (!utf8_of(object_, encoded_, size_)) {
        return false;
    }
    form_ = form::mapped;
    data_ = encoded_.data();
    return true;
}

void text_source::close() {
    if (buffered_) {
        PyBuffer_Release(&buffer_);
        buffered_ = false;
    }
    // The memory of the UTF-8 form is kept for the next text, whose writes
    // then meet no page faults, unless it is large.
    encoded_.trim(std::size_t{16} << 20);
    Py_CLEAR(object_);
    data_ = nullptr;
    size_ = 0;
}

namespace {

// Places byte offsets of a str's UTF-8 form among its characters, by the
// library's one rule for positions. The UTF-8 form of a str is well formed,
// so a byte is inside a character exactly when it is a continuation byte.
class char_places {
  public:
    void start(std::string_view text) {
        text_ = text;
        sources_ = exprlex::unit_map(text, exprlex::text_unit::code_points);
        texts_ = sources_;
    }

    // The index of the character that holds byte x of the sources' walk,
    // and the characters before byte x; offsets come in order.
    std::size_t source_holding(std::size_t x) { return holding(sources_, x); }
    std::size_t source_before(std::size_t x) { return sources_(x); }
    // The same over a walk of its own, for texts that are not their token's source.
    std::size_t text_holding(std::size_t x) { return holding(texts_, x); }
    std::size_t text_before(std::size_t x) { return texts_(x); }

    bool ascii_at(std::size_t x) const { return static_cast<unsigned char>(text_[x]) < 0x80; }

    // Whether part, a part of the text, cuts no character: neither its first
    // byte nor the byte after it is inside one.
    bool whole(std::string_view part) const {
        const auto at = static_cast<std::size_t>(part.data() - text_.data());
        const std::size_t end = at + part.size();
        return (part.empty() || !inside(at)) && (end == text_.size() || !inside(end));
    }

  private:
    std::size_t holding(exprlex::unit_map& map, std::size_t x) {
        // The map counts a character whole once x is inside it.
        const std::size_t before = map(x);
        return inside(x) ? before - 1 : before;
    }

    bool inside(std::size_t x) const {
        return (static_cast<unsigned char>(text_[x]) & 0xc0u) == 0x80u;
    }

    std::string_view text_;
    exprlex::unit_map sources_{{}, exprlex::text_unit::code_points};
    exprlex::unit_map texts_{{}, exprlex::text_unit::code_points};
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

    bool open(PyObject* obj, const char* function,
              exprlex::scan_options options = exprlex::scan_options::none) {
        if (!source_.open(obj, function)) {
            return false;
        }
        options_ = options;
        scanner_ = exprlex::scanner(std::string_view(source_.data(), source_.size()), options);
        exhausted_ = false;
        widen_ = false;
        scanned_ = 0;
        head_ = 0;
        count_ = 0;
        if (source_.kind() == text_source::form::mapped) {
            places_.start(std::string_view(source_.data(), source_.size()));
        }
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
        // The tokens of a chunk are read in the form they were scanned in:
        // the UTF-8 form takes over once they are all out.
        if (widen_ && !widen()) {
            exhausted_ = true;
            return 0;
        }
        fill_chunk(stop_at_failure);
        if (widen_ && count_ == 0) {
            if (!widen()) {
                exhausted_ = true;
                return 0;
            }
            fill_chunk(stop_at_failure);
        }
        return count_;
    }

    // Lets go of the text, keeping the lexer's memory for another one.
    void close() { source_.close(); }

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
        // Only a token whose owned text differs from its view goes through it.
        if (it.view.owned_as_viewed()) {
            return scan_token(it);
        }
        try {
            owned_.assign_view(it.view);
        } catch (const std::bad_alloc&) {
            return PyErr_NoMemory();
        }
        const std::string& t = owned_.text;
        const bool bytes = source_.kind() == text_source::form::bytes;
        PyObject* text = nullptr;
        PyObject* value = nullptr;
        if (it.view.escaped && source_.kind() == text_source::form::narrow &&
            !is_ascii(it.view.text)) {
            text = narrow_value(it, t);
            Py_XINCREF(text);
            value = text;
        } else if (it.view.escaped) {
            text = bytes ? PyBytes_FromStringAndSize(t.data(), static_cast<Py_ssize_t>(t.size()))
                         : str_of_utf8(t.data(), t.size());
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
    // Fills the chunk, with the GIL released for a large text.
    void fill_chunk(bool stop_at_failure) {
        if (source_.size() >= release_gil_at) {
            PyThreadState* const saved = PyEval_SaveThread();
            fill(stop_at_failure);
            PyEval_RestoreThread(saved);
        } else {
            fill(stop_at_failure);
        }
    }

    void fill(bool stop_at_failure) {
        const bool narrow = source_.kind() == text_source::form::narrow;
        const auto* const bytes = reinterpret_cast<const unsigned char*>(source_.data());
        unsigned n = 0;
        while (n < chunk_size) {
            scan_item& it = chunk_.items[n];
            if (!scanner_.next(it.view)) {
                exhausted_ = true;
                break;
            }
            // Outside strings and comments a character that is not ASCII is
            // an error token for each byte of its UTF-8 form, which the narrow
            // form cannot tell: the scan goes on in that form from here.
            if (narrow && bytes[it.view.source_begin()] >= 0x80) {
                widen_ = true;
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
        scanned_ += n;
    }

    // Reads the text by its UTF-8 form from the token that the narrow form
    // could not give on: the tokens before it are the same in both forms.
    bool widen() {
        widen_ = false;
        if (!source_.widen()) {
            return false;
        }
        const std::string_view text(source_.data(), source_.size());
        scanner_ = exprlex::scanner(text, options_);
        places_.start(text);
        PyThreadState* const saved =
            source_.size() >= release_gil_at ? PyEval_SaveThread() : nullptr;
        exprlex::token_view v;
        for (std::size_t i = 0; i < scanned_ && scanner_.next(v); ++i) {
        }
        if (saved != nullptr) {
            PyEval_RestoreThread(saved);
        }
        return true;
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
        it.begin = places_.source_holding(begin);
        it.end = places_.source_before(end);
        // A text begins at its source or one quote after it, and ends at its
        // source's end, one quote before it, or (an error's) past it.
        if (text_begin == begin) {
            it.text_begin = it.begin;
        } else if (text_begin == begin + 1 && places_.ascii_at(begin)) {
            it.text_begin = it.begin + 1;
        } else {
            it.text_begin = text_end > text_begin ? places_.text_holding(text_begin)
                                                  : places_.text_before(text_begin);
        }
        if (text_end == end) {
            it.text_end = it.end;
        } else if (text_end + 1 == end && places_.ascii_at(text_end)) {
            it.text_end = it.end - 1;
        } else {
            it.text_end = text_end > text_begin ? places_.text_before(text_end) : it.text_begin;
        }
    }

    PyObject* text_object(const scan_item& it) {
        // The forms read where they are, first and inline: they cost least.
        if (source_.kind() == text_source::form::ascii) {
            return PyUnicode_Substring(source_.object(), static_cast<Py_ssize_t>(it.text_begin),
                                       static_cast<Py_ssize_t>(it.text_end));
        }
        if (source_.kind() == text_source::form::bytes) {
            return PyBytes_FromStringAndSize(it.view.text.data(),
                                             static_cast<Py_ssize_t>(it.view.text.size()));
        }
        return str_text(it);
    }

    // The text of a token of a str that is not all ASCII.
    PyObject* str_text(const scan_item& it) {
        if (source_.kind() == text_source::form::narrow ? is_ascii(it.view.text)
                                                        : whole_ascii(it)) {
            return ascii_str(it.view.text);
        }
        return cut(it);
    }

    // Whether the text of a token of the UTF-8 form is whole characters, as
    // many as bytes: ASCII.
    bool whole_ascii(const scan_item& it) const {
        return places_.whole(it.view.text) && !it.view.text.empty() &&
               it.text_end - it.text_begin == it.view.text.size();
    }

    // The characters of a token's text in a str that is not all ASCII.
    PyObject* cut(const scan_item& it) {
        // Cutting the str costs less than decoding the bytes of its characters.
        PyObject* const str = source_.object();
        const std::size_t n = it.text_end - it.text_begin;
        if (n > 1) {
            const void* const data = PyUnicode_DATA(str);
            switch (PyUnicode_KIND(str)) {
                case PyUnicode_2BYTE_KIND:
                    return cut(static_cast<const Py_UCS2*>(data) + it.text_begin, n);
                case PyUnicode_4BYTE_KIND:
                    return cut(static_cast<const Py_UCS4*>(data) + it.text_begin, n);
                default: break;
            }
        }
        return PyUnicode_Substring(str, static_cast<Py_ssize_t>(it.text_begin),
                                   static_cast<Py_ssize_t>(it.text_end));
    }

    // The str of n characters from in, in the narrowest kind that holds
    // them, as a cut of a str is: their bits or'ed together fall in the same
    // range as the largest of them.
    template <class Char>
    static PyObject* cut(const Char* in, std::size_t n) {
        Py_UCS4 any = 0;
        for (std::size_t i = 0; i < n; ++i) {
            any |= in[i];
        }
        PyObject* const out =
            PyUnicode_New(static_cast<Py_ssize_t>(n), any > 0x10ffff ? 0x10ffff : any);
        if (out == nullptr) {
            return nullptr;
        }
        switch (PyUnicode_KIND(out)) {
            case PyUnicode_1BYTE_KIND: copy_chars(in, n, PyUnicode_1BYTE_DATA(out)); break;
            case PyUnicode_2BYTE_KIND: copy_chars(in, n, PyUnicode_2BYTE_DATA(out)); break;
            default: copy_chars(in, n, PyUnicode_4BYTE_DATA(out)); break;
        }
        return out;
    }

    template <class Char, class Out>
    static void copy_chars(const Char* in, std::size_t n, Out* out) {
        if (sizeof(Char) == sizeof(Out)) {
            std::memcpy(out, in, n * sizeof(Char));
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<Out>(in[i]);
        }
    }

    // The value of a string of a narrow str whose body holds characters that
    // are not ASCII, from resolved, its value in the narrow form: resolving
    // keeps each byte from 128 up and makes none, so those bytes stand for
    // the body's characters that are not ASCII, in turn.
    PyObject* narrow_value(const scan_item& it, const std::string& resolved) {
        PyObject* const str = source_.object();
        const void* const data = PyUnicode_DATA(str);
        const std::size_t n = it.text_end - it.text_begin;
        switch (PyUnicode_KIND(str)) {
            case PyUnicode_1BYTE_KIND:
                // The narrow form is the str's own characters.
                return PyUnicode_DecodeLatin1(resolved.data(),
                                              static_cast<Py_ssize_t>(resolved.size()), nullptr);
            case PyUnicode_2BYTE_KIND:
                return put_back(static_cast<const Py_UCS2*>(data) + it.text_begin, n, resolved);
            default:
                return put_back(static_cast<const Py_UCS4*>(data) + it.text_begin, n, resolved);
        }
    }

    template <class Char>
    static PyObject* put_back(const Char* body, std::size_t n, const std::string& resolved) {
        Py_UCS4 any = 0;
        for (std::size_t i = 0; i < n; ++i) {
            any |= body[i];
        }
        PyObject* const out = PyUnicode_New(static_cast<Py_ssize_t>(resolved.size()),
                                            any > 0x10ffff ? 0x10ffff : any);
        if (out == nullptr) {
            return nullptr;
        }
        const Char* const end = body + n;
        switch (PyUnicode_KIND(out)) {
            case PyUnicode_1BYTE_KIND:
                put_back(body, end, resolved, PyUnicode_1BYTE_DATA(out));
                break;
            case PyUnicode_2BYTE_KIND:
                put_back(body, end, resolved, PyUnicode_2BYTE_DATA(out));
                break;
            default: put_back(body, end, resolved, PyUnicode_4BYTE_DATA(out)); break;
        }
        return out;
    }

    template <class Char, class Out>
    static void put_back(const Char* body, const Char* end, const std::string& resolved, Out* out) {
        for (const char b : resolved) {
            Char c = static_cast<unsigned char>(b);
            if (c >= 0x80) {
                while (body < end && *body < 0x80) {
                    ++body;
                }
                c = body < end ? *body++ : c;
            }
            *out++ = static_cast<Out>(c);
        }
    }

    // Whether every byte of part is ASCII; a short part in two loads that
    // may overlap, without a loop.
    static bool is_ascii(std::string_view part) {
        const auto* const p = reinterpret_cast<const unsigned char*>(part.data());
        const std::size_t n = part.size();
        const auto load = [](const unsigned char* at, auto word) {
            std::memcpy(&word, at, sizeof word);
            return static_cast<std::uint64_t>(word);
        };
        std::uint64_t any = 0;
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                any |= load(p + i, std::uint64_t{});
            }
            any |= load(p + n - 8, std::uint64_t{});
        } else if (n >= 4) {
            any = load(p, std::uint32_t{}) | load(p + n - 4, std::uint32_t{});
        } else if (n >= 2) {
            any = load(p, std::uint16_t{}) | load(p + n - 2, std::uint16_t{});
        } else if (n == 1) {
            any = p[0];
        }
        return (any & 0x8080808080808080u) == 0;
    }

    // The str of ASCII bytes, made as a cut of an ASCII str is.
    static PyObject* ascii_str(std::string_view part) {
        if (part.size() == 1) {
            return PyUnicode_FromOrdinal(static_cast<unsigned char>(part[0]));
        }
        PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(part.size()), 127);
        if (text != nullptr && !part.empty()) {
            std::memcpy(PyUnicode_1BYTE_DATA(text), part.data(), part.size());
        }
        return text;
    }

    text_source source_;
    exprlex::scan_options options_ = exprlex::scan_options::none;
    exprlex::scanner scanner_;
    char_places places_;
    exprlex::token owned_;
    bool exhausted_ = false;
    // Set when the narrow form of a str can give no more tokens.
    bool widen_ = false;
    // The tokens scanned so far.
    std::size_t scanned_ = 0;
    unsigned head_ = 0;
    unsigned count_ = 0;
    // The chunk, left uninitialised: each item is written before it is read,
    // and a short text should not pay for setting the whole chunk.
    union chunk {
        chunk() {}
        scan_item items[chunk_size];
    } chunk_;
};

// The lexer of the last call to finish, kept for the next one: a short text
// should not pay for allocating one. Calls at the same time make their own.
std::atomic<lexer*> spare_lexer{nullptr};

struct lexer_deleter {
    void operator()(lexer* lx) const {
        lx->close();
        lexer* none = nullptr;
        if (!spare_lexer.compare_exchange_strong(none, lx)) {
            delete lx;
        }
    }
};
using lexer_ptr = std::unique_ptr<lexer, lexer_deleter>;

lexer_ptr take_lexer() {
    lexer* lx = spare_lexer.exchange(nullptr);
    return lexer_ptr(lx != nullptr ? lx : new (std::nothrow) lexer);
}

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
    lexer_ptr lx(s->lex);
    s->lex = nullptr;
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

PyObject* scan_new(PyObject* obj, exprlex::scan_options options) {
    lexer_ptr lx = take_lexer();
    if (!lx) {
        return PyErr_NoMemory();
    }
    if (!lx->open(obj, "scan", options)) {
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
    lexer_ptr lx = take_lexer();
    if (!lx) {
        return PyErr_NoMemory();
    }
    if (!lx->open(obj, "tokenize")) {
        return nullptr;
    }
    // The list is made at the size of the first chunk, which holds every
    // token of a short text: most calls append to it nothing.
    PyObject* list = nullptr;
    bool ok = true;
    for (unsigned n = lx->refill(true); n > 0; n = lx->refill(true)) {
        const bool first = list == nullptr;
        if (first && (list = PyList_New(n)) == nullptr) {
            return nullptr;
        }
        for (unsigned i = 0; i < n; ++i) {
            const scan_item& it = lx->take();
            ok = !it.view.is_failure();
            PyObject* t = lx->owned_token(it);
            if (t == nullptr) {
                Py_DECREF(list);
                return nullptr;
            }
            if (first) {
                PyList_SET_ITEM(list, i, t);
            } else {
                const int appended = PyList_Append(list, t);
                Py_DECREF(t);
                if (appended < 0) {
                    Py_DECREF(list);
                    return nullptr;
                }
            }
        }
    }
    if (list == nullptr && !PyErr_Occurred()) {
        list = PyList_New(0);
        if (list == nullptr) {
            return nullptr;
        }
    }
    if (PyErr_Occurred()) {
        // No memory for the UTF-8 form of the text.
        Py_XDECREF(list);
        return nullptr;
    }
    PyObject* const result = PyTuple_New(2);
    if (result == nullptr) {
        Py_DECREF(list);
        return nullptr;
    }
    PyObject* const flag = ok ? Py_True : Py_False;
    Py_INCREF(flag);
    PyTuple_SET_ITEM(result, 0, list);
    PyTuple_SET_ITEM(result, 1, flag);
    return result;
}

}  // namespace binding
