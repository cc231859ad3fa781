// The _exprlex extension module: the library's lexer, names, escapes and
// line index, for the exprlex package.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding.hpp"
#include "exprlex/kind_name.hpp"
#include "exprlex/position.hpp"
#include "exprlex/scanner.hpp"
#include "exprlex/text_units.hpp"
#include "exprlex/version.hpp"

namespace py = pybind11;

namespace {

py::object steal(PyObject* o) {
    // A null result from a CPython call means that an exception is already set, so it goes on as
    // the C++ exception that pybind11 hands back to Python. A null with no exception set breaks
    // that contract.
    if (o == nullptr) {
        throw py::error_already_set();
    }
    // Takes over the caller's reference without adding one, so o must be a new reference. A
    // borrowed one would be released once too often.
    return py::reinterpret_steal<py::object>(o);
}

// Does not return, so callers need no branch after it: kind_argument and offset_argument go on
// knowing that they hold an int.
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
    // A negative int is refused whether or not it fits a long long: -5 arrives as v, and -2**70 as
    // an overflow below zero.
    if (overflow < 0 || (overflow == 0 && v < 0)) {
        throw py::value_error(std::string(function) + "() argument must not be negative");
    }
    // An int too large for a long long becomes SIZE_MAX, so 2**70 is handled as a very large
    // offset or line number and raises no OverflowError.
    return overflow > 0 ? SIZE_MAX : static_cast<std::size_t>(v);
}

// Lines and columns of a text, from the library's line index over its bytes,
// a str's UTF-8 form; for a str, the lines' starts are mapped to characters
// by the library's rule, so that its offsets and columns count characters.
class line_index_object {
  public:
    explicit line_index_object(py::handle text) {
        PyObject* o = text.ptr();
        if (PyUnicode_Check(o)) {
            // Lone surrogates have no UTF-8 form: UnicodeEncodeError, as scan() gives.
            const py::object encoded = steal(PyUnicode_AsUTF8String(o));
            text_.assign(PyBytes_AS_STRING(encoded.ptr()),
                         static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
            str_ = py::reinterpret_borrow<py::object>(text);
            length_ = static_cast<std::size_t>(PyUnicode_GET_LENGTH(o));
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
            length_ = text_.size();
        } else {
            type_error("LineIndex", "str or a bytes-like object", text);
        }
        index_ = std::make_unique<exprlex::line_index>(text_);
        const bool chars = str_ && length_ != text_.size();
        exprlex::unit_map map(text_, exprlex::text_unit::code_points);
        starts_.reserve(index_->line_count());
        for (std::size_t n = 1; n <= index_->line_count(); ++n) {
            const std::size_t start = n == 1 ? 0 : line_start(n);
            starts_.push_back(chars ? map(start) : start);
        }
    }

    // A copy would have a text_ at another address, while line() measures positions from the start
    // of this one. Declaring these deleted also leaves the class without implicit moves.
    line_index_object(const line_index_object&) = delete;
    line_index_object& operator=(const line_index_object&) = delete;

    py::tuple locate(py::handle offset) const {
        if (!str_ || length_ == text_.size()) {
            const exprlex::position p = index_->locate(offset_argument(offset, "locate"));
            return py::make_tuple(p.line, p.column);
        }
        const std::size_t at = std::min(offset_argument(offset, "locate"), length_);
        // The last line that starts at or before the offset.
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), at);
        const auto line = static_cast<std::size_t>(after - starts_.begin());
        return py::make_tuple(line, at - starts_[line - 1] + 1);
    }

    std::size_t line_count() const { return index_->line_count(); }

    py::object line(py::handle number) const {
        const std::size_t n = offset_argument(number, "line");
        const std::string_view l = index_->line(n);
        if (!str_) {
            return steal(PyBytes_FromStringAndSize(l.data(), static_cast<Py_ssize_t>(l.size())));
        }
        if (l.empty()) {
            return steal(PyUnicode_New(0, 0));
        }
        // Every line but the last ends just before the next one's start, at its line feed.
        const std::size_t start = starts_[n - 1];
        const std::size_t end = n < starts_.size() ? starts_[n] - 1 : length_;
        return steal(PyUnicode_Substring(str_.ptr(), static_cast<Py_ssize_t>(start),
                                         static_cast<Py_ssize_t>(end)));
    }

  private:
    // The byte offset at which line n (2 or more) starts: just past the line feed before it.
    std::size_t line_start(std::size_t n) const {
        const std::string_view before = index_->line(n - 1);
        return static_cast<std::size_t>(before.data() - text_.data()) + before.size() + 1;
    }

    std::string text_;
    // The str, for its lines; null for a bytes-like text.
    py::object str_;
    // The text's length in its offsets' units.
    std::size_t length_ = 0;
    std::unique_ptr<exprlex::line_index> index_;
    // The start of each line in the text's offsets' units.
    std::vector<std::size_t> starts_;
};

// The calls that most often get a short text, made without pybind11's
// argument handling, which would cost them more than the lexing.
// The scanner's options from the keyword arguments comments and blanks, each
// a bool; false, with a TypeError set, for anything else. One positional
// argument, the text, comes first.
bool scan_arguments(const char* function, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, exprlex::scan_options& options) {
    if (nargs != 1) {
        PyErr_Format(PyExc_TypeError,
                     "%s() takes 1 positional argument, the text, but %zd were given", function,
                     nargs);
        return false;
    }
    options = exprlex::scan_options::none;
    const Py_ssize_t named = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < named; ++i) {
        PyObject* const name = PyTuple_GET_ITEM(kwnames, i);
        PyObject* const value = args[nargs + i];
        exprlex::scan_options flag;
        if (PyUnicode_CompareWithASCIIString(name, "comments") == 0) {
            flag = exprlex::scan_options::comments;
        } else if (PyUnicode_CompareWithASCIIString(name, "blanks") == 0) {
            flag = exprlex::scan_options::blanks;
        } else {
            PyErr_Format(PyExc_TypeError,
                         "%s() got an unexpected keyword argument '%U'; the options are comments "
                         "and blanks",
                         function, name);
            return false;
        }
        if (!PyBool_Check(value)) {
            PyErr_Format(PyExc_TypeError, "%s(): %U must be a bool, not %.100s", function, name,
                         Py_TYPE(value)->tp_name);
            return false;
        }
        if (value == Py_True) {
            options = options | flag;
        }
    }
    return true;
}

PyObject* call_scan(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    exprlex::scan_options options;
    if (nargs == 1 && kwnames == nullptr) {
        return binding::scan_new(args[0]);
    }
    if (!scan_arguments("scan", args, nargs, kwnames, options)) {
        return nullptr;
    }
    return binding::scan_new(args[0], options);
}
PyObject* call_tokenize(PyObject*, PyObject* text) {
    return binding::tokenize(text);
}
PyObject* call_scan_arrays(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    exprlex::scan_options options;
    if (nargs == 1 && kwnames == nullptr) {
        return binding::scan_arrays(args[0]);
    }
    if (!scan_arguments("scan_arrays", args, nargs, kwnames, options)) {
        return nullptr;
    }
    return binding::scan_arrays(args[0], options);
}

PyMethodDef lexing_methods[] = {
    {"scan", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_scan)),
     METH_FASTCALL | METH_KEYWORDS,
     "scan(text, /, *, comments=False, blanks=False)\n--\n\n"
     "An iterator of the Token of every token of text, a str or a bytes-like object,\n"
     "going on after errors as the library's scanner does. With comments, each\n"
     "comment is a token of kind comment; with blanks, each run of blanks is one of\n"
     "kind blank; with both, the tokens cover the text exactly."},
    {"tokenize", call_tokenize, METH_O,
     "tokenize(text, /)\n--\n\n"
     "(tokens, ok): the library's tokenizer's list of tokens of text up to and\n"
     "including the first error, a string's text its value, and whether the end of\n"
     "the text was reached without an error."},
    {"scan_arrays", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_scan_arrays)),
     METH_FASTCALL | METH_KEYWORDS,
     "scan_arrays(data, /, *, comments=False, blanks=False)\n--\n\n"
     "Every token of a bytes-like object as a TokenArrays: kinds, offsets and\n"
     "lengths, one item per token, the source spans that scan() gives for bytes;\n"
     "comments and blanks too when asked, as scan() has them."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PYBIND11_MODULE(_exprlex, m) {
    py::options options;
    options.disable_function_signatures();
    m.doc() = "The exprlex library, compiled: the package exprlex is its interface.";

    if (!binding::ready_token_type() || !binding::ready_scan_type() ||
        !binding::ready_token_arrays_type()) {
        throw py::error_already_set();
    }
    m.attr("Token") =
        py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&binding::token_type));
    m.attr("ScanIterator") =
        py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&binding::scan_type));
    m.attr("__version__") = EXPRLEX_VERSION_STRING;

    for (PyMethodDef* def = lexing_methods; def->ml_name != nullptr; ++def) {
        m.attr(def->ml_name) = steal(PyCFunction_NewEx(def, nullptr, m.attr("__name__").ptr()));
    }
    m.attr("TokenArrays") = py::reinterpret_borrow<py::object>(
        reinterpret_cast<PyObject*>(&binding::token_arrays_type));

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
