// scan_arrays(): every token of a bytes-like object as three arrays, held by
// one small object whose arrays are handed out as memoryviews when asked.
#include <cstring>
#include <new>
#include <string_view>

#include "binding.hpp"
#include "exprlex/scanner.hpp"

namespace binding {

namespace {

// Results up to this size hold their arrays in their own block, copied from
// the scan's; larger ones take over the scan's blocks.
constexpr std::size_t inline_limit = std::size_t{64} << 10;

// The bytes of one token's items in the three arrays.
constexpr std::size_t token_bytes = sizeof(std::uint64_t) + sizeof(std::uint32_t) + 1;

struct arrays_object {
    PyObject_VAR_HEAD Py_ssize_t count;
    std::uint64_t* offsets;
    std::uint32_t* lengths;
    std::uint8_t* kinds;
    // The rooms of the blocks taken over from the scan; zero when inline.
    std::size_t offsets_room;
    std::size_t lengths_room;
    std::size_t kinds_room;
};

// Where an inline result's items begin, after the object itself.
unsigned char* storage(arrays_object* a) {
    return reinterpret_cast<unsigned char*>(a) + sizeof(arrays_object);
}

arrays_object* as_arrays(PyObject* o) {
    return reinterpret_cast<arrays_object*>(o);
}

void arrays_dealloc(PyObject* self) {
    arrays_object* a = as_arrays(self);
    if (a->offsets_room > 0) {
        growing_array<std::uint64_t>::recycle(a->offsets, a->offsets_room);
    }
    if (a->lengths_room > 0) {
        growing_array<std::uint32_t>::recycle(a->lengths, a->lengths_room);
    }
    if (a->kinds_room > 0) {
        growing_array<std::uint8_t>::recycle(a->kinds, a->kinds_room);
    }
    PyObject_Free(self);
}

// One of the arrays, as a buffer exporter that keeps the result alive for the
// memoryviews made of it.
struct part_object {
    PyObject_HEAD PyObject* owner;
    const void* items;
    Py_ssize_t shape[1];
    Py_ssize_t strides[1];
    Py_ssize_t itemsize;
    const char* format;
};

void part_dealloc(PyObject* self) {
    Py_XDECREF(reinterpret_cast<part_object*>(self)->owner);
    PyObject_Free(self);
}

int part_getbuffer(PyObject* self, Py_buffer* view, int flags) {
    auto* p = reinterpret_cast<part_object*>(self);
    if ((flags & PyBUF_WRITABLE) != 0) {
        PyErr_SetString(PyExc_BufferError, "the arrays of scan_arrays() are read-only");
        view->obj = nullptr;
        return -1;
    }
    // An empty array still points at memory, as the buffer protocol wants.
    static const std::uint64_t none = 0;
    view->buf = const_cast<void*>(p->shape[0] == 0 ? static_cast<const void*>(&none) : p->items);
    view->obj = self;
    Py_INCREF(self);
    view->len = p->shape[0] * p->itemsize;
    view->itemsize = p->itemsize;
    view->readonly = 1;
    view->ndim = 1;
    view->format = (flags & PyBUF_FORMAT) != 0 ? const_cast<char*>(p->format) : nullptr;
    view->shape = (flags & PyBUF_ND) != 0 ? p->shape : nullptr;
    view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? p->strides : nullptr;
    view->suboffsets = nullptr;
    view->internal = nullptr;
    return 0;
}

PyBufferProcs part_buffer{part_getbuffer, nullptr};
PyTypeObject part_type{};

// A memoryview of items of one array of the result a.
PyObject* part_view(PyObject* a, const void* items, Py_ssize_t itemsize, const char* format) {
    part_object* p = PyObject_New(part_object, &part_type);
    if (p == nullptr) {
        return nullptr;
    }
    Py_INCREF(a);
    p->owner = a;
    p->items = items;
    p->shape[0] = as_arrays(a)->count;
    p->strides[0] = itemsize;
    p->itemsize = itemsize;
    p->format = format;
    PyObject* view = PyMemoryView_FromObject(reinterpret_cast<PyObject*>(p));
    Py_DECREF(p);
    return view;
}

PyObject* get_kinds(PyObject* self, void*) {
    return part_view(self, as_arrays(self)->kinds, 1, "B");
}
PyObject* get_offsets(PyObject* self, void*) {
    return part_view(self, as_arrays(self)->offsets, 8, "Q");
}
PyObject* get_lengths(PyObject* self, void*) {
    return part_view(self, as_arrays(self)->lengths, 4, "I");
}

PyGetSetDef arrays_getset[] = {
    {"kinds", get_kinds, nullptr, "The kind codes, a memoryview of uint8 (format 'B').", nullptr},
    {"offsets", get_offsets, nullptr,
     "Where each token's source begins, in bytes: a memoryview of uint64 (format 'Q').", nullptr},
    {"lengths", get_lengths, nullptr,
     "The length of each token's source in bytes, its quotes included: a memoryview of uint32 "
     "(format 'I').",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

Py_ssize_t arrays_length(PyObject* self) {
    return as_arrays(self)->count;
}

PyObject* arrays_repr(PyObject* self) {
    return PyUnicode_FromFormat("<exprlex.TokenArrays of %zd tokens>", as_arrays(self)->count);
}

PySequenceMethods arrays_sequence{};

// Every token of text into the three arrays; false when memory runs out,
// too_long set when a token's source is longer than a length holds.
bool scan_into(std::string_view text, growing_array<std::uint8_t>& kinds_out,
               growing_array<std::uint64_t>& offsets_out, growing_array<std::uint32_t>& lengths_out,
               bool& too_long, exprlex::scan_options options) {
    exprlex::scanner scanner(text, options);
    exprlex::token_view v;
    // Room for a token per four bytes at first, about what dense text needs,
    // then twice as much each time it runs out.
    std::size_t room = text.size() / 4 + 16;
    std::size_t n = 0;
    bool more = true;
    while (more) {
        if (!kinds_out.reserve(room) || !offsets_out.reserve(room) || !lengths_out.reserve(room)) {
            return false;
        }
        std::uint8_t* const kinds = kinds_out.data();
        std::uint64_t* const offsets = offsets_out.data();
        std::uint32_t* const lengths = lengths_out.data();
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
    kinds_out.set_size(n);
    offsets_out.set_size(n);
    lengths_out.set_size(n);
    return true;
}

}  // namespace

PyTypeObject token_arrays_type{};

bool ready_token_arrays_type() {
    Py_SET_REFCNT(&part_type, 1);
    part_type.tp_name = "exprlex._TokenArray";
    part_type.tp_basicsize = sizeof(part_object);
    part_type.tp_dealloc = part_dealloc;
    part_type.tp_flags = Py_TPFLAGS_DEFAULT;
    part_type.tp_doc = "One array of a TokenArrays, as its memoryviews see it.";
    part_type.tp_as_buffer = &part_buffer;
    if (PyType_Ready(&part_type) < 0) {
        return false;
    }
    arrays_sequence.sq_length = arrays_length;
    Py_SET_REFCNT(&token_arrays_type, 1);
    token_arrays_type.tp_name = "exprlex.TokenArrays";
    token_arrays_type.tp_basicsize = sizeof(arrays_object);
    token_arrays_type.tp_itemsize = 1;
    token_arrays_type.tp_dealloc = arrays_dealloc;
    token_arrays_type.tp_flags = Py_TPFLAGS_DEFAULT;
    token_arrays_type.tp_doc = "Every token of a text as three arrays of one item per token.";
    token_arrays_type.tp_repr = arrays_repr;
    token_arrays_type.tp_as_sequence = &arrays_sequence;
    token_arrays_type.tp_getset = arrays_getset;
    return PyType_Ready(&token_arrays_type) == 0;
}

namespace {

// Texts up to this size are scanned into arrays on the stack, with room for a
// token per byte (every token's source has a byte), and copied into their
// result; larger ones go through arrays that grow.
constexpr std::size_t direct_limit = 256;

// The result of a short text, or null with an error set; its tokens are too
// short for a length to overflow.
PyObject* scan_short(std::string_view text, exprlex::scan_options options) {
    std::uint64_t offsets[direct_limit];
    std::uint32_t lengths[direct_limit];
    std::uint8_t kinds[direct_limit];
    exprlex::scanner scanner(text, options);
    exprlex::token_view v;
    std::size_t n = 0;
    while (n < direct_limit && scanner.next(v)) {
        const std::size_t begin = v.source_begin();
        offsets[n] = begin;
        lengths[n] = static_cast<std::uint32_t>(v.source_end() - begin);
        kinds[n] = static_cast<std::uint8_t>(v.kind);
        ++n;
    }
    arrays_object* a = PyObject_NewVar(arrays_object, &token_arrays_type,
                                       static_cast<Py_ssize_t>(n * token_bytes));
    if (a == nullptr) {
        return nullptr;
    }
    unsigned char* const at = storage(a);
    a->count = static_cast<Py_ssize_t>(n);
    a->offsets = reinterpret_cast<std::uint64_t*>(at);
    a->lengths = reinterpret_cast<std::uint32_t*>(at + n * sizeof(std::uint64_t));
    a->kinds = at + n * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
    a->offsets_room = a->lengths_room = a->kinds_room = 0;
    if (n > 0) {
        std::memcpy(a->offsets, offsets, n * sizeof(std::uint64_t));
        std::memcpy(a->lengths, lengths, n * sizeof(std::uint32_t));
        std::memcpy(a->kinds, kinds, n);
    }
    return reinterpret_cast<PyObject*>(a);
}

}  // namespace

PyObject* scan_arrays(PyObject* obj, exprlex::scan_options options) {
    text_source source;
    if (!source.open(obj, "scan_arrays", false)) {
        return nullptr;
    }
    const std::string_view text(source.data(), source.size());
    if (text.size() <= direct_limit) {
        return scan_short(text, options);
    }
    growing_array<std::uint8_t> kinds;
    growing_array<std::uint64_t> offsets;
    growing_array<std::uint32_t> lengths;
    bool too_long = false;
    bool scanned;
    if (text.size() >= release_gil_at) {
        PyThreadState* const saved = PyEval_SaveThread();
        scanned = scan_into(text, kinds, offsets, lengths, too_long, options);
        PyEval_RestoreThread(saved);
    } else {
        scanned = scan_into(text, kinds, offsets, lengths, too_long, options);
    }
    if (!scanned) {
        return PyErr_NoMemory();
    }
    if (too_long) {
        PyErr_SetString(PyExc_OverflowError, "scan_arrays(): a token is longer than 4 GiB");
        return nullptr;
    }
    const std::size_t n = kinds.size();
    const bool in_place = n * token_bytes <= inline_limit;
    arrays_object* a = PyObject_NewVar(arrays_object, &token_arrays_type,
                                       in_place ? static_cast<Py_ssize_t>(n * token_bytes) : 0);
    if (a == nullptr) {
        return nullptr;
    }
    a->count = static_cast<Py_ssize_t>(n);
    if (in_place) {
        // The offsets first, where the block is aligned for them.
        unsigned char* at = storage(a);
        a->offsets = reinterpret_cast<std::uint64_t*>(at);
        a->lengths = reinterpret_cast<std::uint32_t*>(at + n * sizeof(std::uint64_t));
        a->kinds = at + n * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
        if (n > 0) {
            std::memcpy(a->offsets, offsets.data(), n * sizeof(std::uint64_t));
            std::memcpy(a->lengths, lengths.data(), n * sizeof(std::uint32_t));
            std::memcpy(a->kinds, kinds.data(), n);
        }
        a->offsets_room = a->lengths_room = a->kinds_room = 0;
    } else {
        // Give back the room not used; a failure to shrink keeps the larger block.
        kinds.reserve(n);
        offsets.reserve(n);
        lengths.reserve(n);
        a->offsets_room = offsets.room();
        a->lengths_room = lengths.room();
        a->kinds_room = kinds.room();
        a->offsets = offsets.release();
        a->lengths = lengths.release();
        a->kinds = kinds.release();
    }
    return reinterpret_cast<PyObject*>(a);
}

}  // namespace binding
