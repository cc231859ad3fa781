// The _exprlex extension module: the library's lexer, names, escapes and
// line index, for the exprlex package.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "binding.hpp"
#include "exprlex/kind_name.hpp"
#include "exprlex/position.hpp"
#include "exprlex/scanner.hpp"
#include "exprlex/version.hpp"

namespace py = pybind11;

namespace {

py::object steal(PyObject* o) {
    if (o == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(o);
}

[[noreturn]] void type_error(const char* function, const char* expected, py::handle got) {
    throw py::type_error(std::string(function) + "() argument must be " + expected + ", not " +
                         Py_TYPE(got.ptr())->tp_name);
}

// The kind of an int argument, which must fit in 32 bits, as JavaScript's
// functions ask; an int of no kind within them is no error.
exprlex::token_kind kind_argument(py::handle kind, const char* function) {
    if (!PyLong_Check(kind.ptr())) {
        type_error(function, "a Kind or an int", kind);
    }
    int overflow = 0;
    const long long code = PyLong_AsLongLongAndOverflow(kind.ptr(), &overflow);
    if (code == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    if (overflow != 0 || code < INT32_MIN || code > INT32_MAX) {
        const std::string message = std::string(function) +
                                    "() argument must be a 32-bit integer, not " +
                                    py::str(kind).cast<std::string>();
        PyErr_SetString(PyExc_OverflowError, message.c_str());
        throw py::error_already_set();
    }
    return static_cast<exprlex::token_kind>(code);
}

// A non-negative int argument.
std::size_t offset_argument(py::handle offset, const char* function) {
    if (!PyLong_Check(offset.ptr())) {
        type_error(function, "an int", offset);
    }
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(offset.ptr(), &overflow);
    if (v == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    if (overflow < 0 || (overflow == 0 && v < 0)) {
        throw py::value_error(std::string(function) + "() argument must not be negative");
    }
    return overflow > 0 ? SIZE_MAX : static_cast<std::size_t>(v);
}

// One array of scan_arrays(), which memoryviews share.
template <class T>
struct array_owner {
    binding::growing_array<T> items;
};

template <class T>
void def_array_owner(py::module_& m, const char* name) {
    py::class_<array_owner<T>>(m, name, py::buffer_protocol()).def_buffer([](array_owner<T>& a) {
        // An empty array still points at memory, as the buffer protocol wants.
        static T none{};
        T* first = a.items.size() == 0 ? &none : a.items.data();
        return py::buffer_info(first, sizeof(T), py::format_descriptor<T>::format(), 1,
                               {static_cast<py::ssize_t>(a.items.size())},
                               {static_cast<py::ssize_t>(sizeof(T))}, true);
    });
}

template <class T>
py::object shared_view(binding::growing_array<T>& items) {
    auto owner = std::make_unique<array_owner<T>>();
    owner->items.swap(items);
    py::object o = py::cast(std::move(owner));
    return steal(PyMemoryView_FromObject(o.ptr()));
}

struct token_arrays_object {
    py::object kinds;
    py::object offsets;
    py::object lengths;
    std::size_t count;
};

// Lines and columns of a text, from the library's line index. A str is
// indexed as one byte for each character, so that its offsets and columns
// count characters.
class line_index_object {
  public:
    explicit line_index_object(py::handle text) {
        PyObject* o = text.ptr();
        if (PyUnicode_Check(o)) {
            if (!binding::ready(o)) {
                throw py::error_already_set();
            }
            const Py_ssize_t n = PyUnicode_GET_LENGTH(o);
            const int kind = PyUnicode_KIND(o);
            const void* data = PyUnicode_DATA(o);
            text_.resize(static_cast<std::size_t>(n));
            for (Py_ssize_t i = 0; i < n; ++i) {
                const Py_UCS4 c = PyUnicode_READ(kind, data, i);
                // Only a line feed ends a line; any other byte stands for the rest.
                text_[static_cast<std::size_t>(i)] = c < 128 ? static_cast<char>(c) : '\x7f';
            }
            str_ = py::reinterpret_borrow<py::object>(text);
        } else if (PyObject_CheckBuffer(o)) {
            Py_buffer view;
            if (PyObject_GetBuffer(o, &view, PyBUF_SIMPLE) < 0) {
                throw py::error_already_set();
            }
            try {
                text_.assign(static_cast<const char*>(view.buf),
                             static_cast<std::size_t>(view.len));
            } catch (...) {
                PyBuffer_Release(&view);
                throw;
            }
            PyBuffer_Release(&view);
        } else {
            type_error("LineIndex", "str or a bytes-like object", text);
        }
        index_ = std::make_unique<exprlex::line_index>(text_);
    }

    line_index_object(const line_index_object&) = delete;
    line_index_object& operator=(const line_index_object&) = delete;

    py::tuple locate(py::handle offset) const {
        const exprlex::position p = index_->locate(offset_argument(offset, "locate"));
        return py::make_tuple(p.line, p.column);
    }

    std::size_t line_count() const { return index_->line_count(); }

    py::object line(py::handle number) const {
        const std::string_view l = index_->line(offset_argument(number, "line"));
        if (!str_) {
            return steal(PyBytes_FromStringAndSize(l.data(), static_cast<Py_ssize_t>(l.size())));
        }
        const auto start = static_cast<Py_ssize_t>(l.empty() ? 0 : l.data() - text_.data());
        return steal(
            PyUnicode_Substring(str_.ptr(), start, start + static_cast<Py_ssize_t>(l.size())));
    }

  private:
    std::string text_;
    // The str, for its lines; null for a bytes-like text.
    py::object str_;
    std::unique_ptr<exprlex::line_index> index_;
};

}  // namespace

PYBIND11_MODULE(_exprlex, m) {
    py::options options;
    options.disable_function_signatures();
    m.doc() = "The exprlex library, compiled: the package exprlex is its interface.";

    if (!binding::ready_token_type() || !binding::ready_scan_type()) {
        throw py::error_already_set();
    }
    m.attr("Token") =
        py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&binding::token_type));
    m.attr("ScanIterator") =
        py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&binding::scan_type));
    m.attr("__version__") = EXPRLEX_VERSION_STRING;

    m.def(
        "scan", [](py::handle text) { return steal(binding::scan_new(text.ptr())); },
        "scan(text, /)\n--\n\n"
        "An iterator of the Token of every token of text, a str or a bytes-like object,\n"
        "going on after errors as the library's scanner does.");

    m.def(
        "tokenize", [](py::handle text) { return steal(binding::tokenize(text.ptr())); },
        "tokenize(text, /)\n--\n\n"
        "(tokens, ok): the library's tokenizer's list of tokens of text up to and\n"
        "including the first error, a string's text its value, and whether the end of\n"
        "the text was reached without an error.");

    def_array_owner<std::uint8_t>(m, "_KindArray");
    def_array_owner<std::uint64_t>(m, "_OffsetArray");
    def_array_owner<std::uint32_t>(m, "_LengthArray");
    py::class_<token_arrays_object>(m, "TokenArrays",
                                    "Every token of a text as three arrays of one item per token.")
        .def_readonly("kinds", &token_arrays_object::kinds,
                      "The kind codes, a memoryview of uint8 (format 'B').")
        .def_readonly("offsets", &token_arrays_object::offsets,
                      "Where each token's source begins, in bytes: a memoryview of uint64 "
                      "(format 'Q').")
        .def_readonly("lengths", &token_arrays_object::lengths,
                      "The length of each token's source in bytes, its quotes included: a "
                      "memoryview of uint32 (format 'I').")
        .def("__len__", [](const token_arrays_object& a) { return a.count; })
        .def("__repr__", [](const token_arrays_object& a) {
            return "<exprlex.TokenArrays of " + std::to_string(a.count) + " tokens>";
        });

    m.def(
        "scan_arrays",
        [](py::handle data) {
            binding::token_arrays arrays;
            if (!binding::scan_arrays(data.ptr(), arrays)) {
                throw py::error_already_set();
            }
            token_arrays_object out;
            out.count = arrays.kinds.size();
            out.kinds = shared_view(arrays.kinds);
            out.offsets = shared_view(arrays.offsets);
            out.lengths = shared_view(arrays.lengths);
            return out;
        },
        "scan_arrays(data, /)\n--\n\n"
        "Every token of a bytes-like object as a TokenArrays: kinds, offsets and\n"
        "lengths, one item per token, the source spans that scan() gives for bytes.");

    m.def(
        "kind_name",
        [](py::handle kind) { return exprlex::kind_name(kind_argument(kind, "kind_name")); },
        "kind_name(kind, /)\n--\n\n"
        "The library's name of a kind code: 'symbol', 'less_equal', ..., the character\n"
        "itself for a lone operator character ('+'), and '<unknown>' for any other code;\n"
        "OverflowError for an int outside the 32-bit range.");

    m.def(
        "error_message",
        [](py::handle kind) {
            return exprlex::error_message(kind_argument(kind, "error_message"));
        },
        "error_message(kind, /)\n--\n\n"
        "The message that reports a failure kind, such as 'unrecognised character';\n"
        "'' for a kind that is no failure.");

    m.def(
        "kind_family",
        [](py::handle kind) { return exprlex::kind_family(kind_argument(kind, "kind_family")); },
        "kind_family(kind, /)\n--\n\n"
        "The family a kind is coloured by: 'operator', 'symbol', 'number', 'string' or\n"
        "'error'; '' for none and for a code no token has.");

    m.def(
        "unescape", [](py::handle raw) { return steal(binding::unescape_object(raw.ptr())); },
        "unescape(raw, /)\n--\n\n"
        "A string body with its escapes resolved, as the library resolves them: a\n"
        "backslash and n, r or t stand for line feed, carriage return and tab, and a\n"
        "backslash and any other character for that character. str for a str, bytes\n"
        "for a bytes-like object.");

    py::class_<line_index_object>(m, "LineIndex",
                                  "LineIndex(text)\n--\n\n"
                                  "The starts of the lines of text, a str or a bytes-like "
                                  "object, for placing offsets\n"
                                  "as 1-based (line, column). A line feed ends a line. For a "
                                  "str, offsets and\n"
                                  "columns count characters; for bytes, bytes.")
        .def(py::init<py::handle>(), py::arg("text"),
             "__init__($self, text)\n--\n\nIndexes the lines of text, which it copies.")
        .def("locate", &line_index_object::locate,
             "locate($self, offset, /)\n--\n\n"
             "(line, column) of an offset; an offset past the end is taken as the end.")
        .def_property_readonly("line_count", &line_index_object::line_count,
                               "The number of lines: one more than the number of line feeds.")
        .def("line", &line_index_object::line,
             "line($self, number, /)\n--\n\n"
             "Line number (1-based) without its line feed; empty for a number outside 1 to\n"
             "line_count.");

    m.def(
        "_count_tokens",
        [](py::handle data) {
            // The scanner's loop as a C++ program writes it, for the benchmark
            // to time beside scan_arrays in the same process.
            binding::text_source source;
            if (!source.open(data.ptr(), "_count_tokens", false)) {
                throw py::error_already_set();
            }
            std::size_t n = 0;
            std::size_t sum = 0;
            {
                py::gil_scoped_release unlocked;
                exprlex::scanner scanner(std::string_view(source.data(), source.size()));
                exprlex::token_view v;
                while (scanner.next(v)) {
                    ++n;
                    sum += static_cast<std::size_t>(v.kind) + v.offset + v.text.size();
                }
            }
            return py::make_tuple(n, sum);
        },
        "(tokens, checksum) of data by the library's scanner alone, for the benchmark.");
    m.def(
        "_set_kinds",
        [](py::handle kind_class) {
            if (!binding::set_kinds(kind_class.ptr())) {
                throw py::error_already_set();
            }
        },
        "Gives the extension the Kind class whose members tokens carry.");
    m.def(
        "_kind_codes",
        []() {
            py::list out;
            for (int code = 0; code < binding::kind_code_count; ++code) {
                const auto kind = static_cast<exprlex::token_kind>(code);
                if (exprlex::is_kind(kind)) {
                    out.append(py::make_tuple(code, exprlex::kind_name(kind)));
                }
            }
            return out;
        },
        "(code, name) of every code the library names.");
}
