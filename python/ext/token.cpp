// The Token type: a small immutable record made once per token, so it is a
// plain C type with its fields in the object and no garbage-collector header.
#include "binding.hpp"
// After Python.h, which binding.hpp includes first.
#include <structmember.h>

#include <new>
#include <string>
#include <string_view>

#include "exprlex/kind_name.hpp"
#include "exprlex/scanner.hpp"

namespace binding {

namespace {

// The Kind member for each code, each an owned reference. An entry is null when the library has no
// name for its code, and all are null until set_kinds has succeeded.
PyObject* kinds[kind_code_count];

// The object owns its references to kind, text and value. Text and value are exact str or bytes
// when they come through token_new, which keeps them from leading back to the token.
struct token_object {
    PyObject ob_base;
    // The member out of the kinds table, never the caller's own int; set together with code in
    // new_token.
    PyObject* kind;
    PyObject* text;
    // Null until first asked for, unless given.
    PyObject* value;
    Py_ssize_t offset;
    Py_ssize_t end;
    // The kind as a C integer, so that comparing, hashing and is_failure need no call into the
    // Kind class.
    std::int32_t code;
    // A char because T_BOOL in token_members reads exactly one char.
    char escaped;
};

token_object* as_token(PyObject* o) {
    // The cast holds because ob_base is the first member. The type is not checked, so callers must
    // already know that o is a Token.
    return reinterpret_cast<token_object*>(o);
}

// The view borrows the memory of b, which must stay alive while the view is used.
std::string_view bytes_view(PyObject* b) {
    return {PyBytes_AS_STRING(b), static_cast<std::size_t>(PyBytes_GET_SIZE(b))};
}

// The value a token has unless one was given: its text, with the escapes
// resolved when it is escaped.
PyObject* derived_value(token_object* t) {
    // Returns a new reference on both paths, or null with an exception set. An unescaped token
    // shares its text object; an escaped one whose text is the 4 characters a\nb gives a new
    // string of 3, with a real line feed.
    if (!t->escaped) {
        Py_INCREF(t->text);
        return t->text;
    }
    return unescape_object(t->text);
}

// Fills the cache on first use and returns a new reference, separate from the one the token keeps.
// Resolving can fail, and then nothing is cached and the next call tries again.
PyObject* token_value(token_object* t) {
    if (t->value == nullptr) {
        PyObject* made = derived_value(t);
        if (made == nullptr) {
            return nullptr;
        }
        // Making it can let another thread in, which may have set it meanwhile.
        if (t->value == nullptr) {
            t->value = made;
        } else {
            Py_DECREF(made);
        }
    }
    Py_INCREF(t->value);
    return t->value;
}

void token_dealloc(PyObject* self) {
    token_object* t = as_token(self);
    // Only value may be null in a finished token, but the X form costs little and covers all
    // three. PyObject_Free pairs with the PyObject_New in new_token.
    Py_XDECREF(t->kind);
    Py_XDECREF(t->text);
    Py_XDECREF(t->value);
    PyObject_Free(self);
}

// A str or bytes of exactly that type, so that no token can be part of a
// reference cycle; a new reference, or null with TypeError.
PyObject* exact_text(PyObject* text, const char* what) {
    if (PyUnicode_CheckExact(text) || PyBytes_CheckExact(text)) {
        Py_INCREF(text);
        return text;
    }
    // A subclass instance could carry attributes, and through them a path back to the token, so
    // its contents are copied into a plain str. Bytes subclasses are treated alike below.
    if (PyUnicode_Check(text)) {
        return PyUnicode_FromObject(text);
    }
    if (PyBytes_Check(text)) {
        return PyBytes_FromStringAndSize(PyBytes_AS_STRING(text), PyBytes_GET_SIZE(text));
    }
    PyErr_Format(PyExc_TypeError, "Token %s must be str or bytes, not %.200s", what,
                 Py_TYPE(text)->tp_name);
    return nullptr;
}

PyObject* token_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
    static const char* names[] = {"kind", "text", "offset", "end", "escaped", "value", nullptr};
    PyObject* kind = nullptr;
    PyObject* text = nullptr;
    Py_ssize_t offset = 0;
    Py_ssize_t end = 0;
    int escaped = 0;
    // None stands for no value given, so the value is then derived from the text when asked for.
    PyObject* value = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOnn|pO:Token", const_cast<char**>(names),
                                     &kind, &text, &offset, &end, &escaped, &value)) {
        return nullptr;
    }
    if (!PyLong_Check(kind)) {
        PyErr_Format(PyExc_TypeError, "Token kind must be a Kind or an int, not %.200s",
                     Py_TYPE(kind)->tp_name);
        return nullptr;
    }
    int overflow = 0;
    const long code = PyLong_AsLongAndOverflow(kind, &overflow);
    if (code == -1 && PyErr_Occurred()) {
        return nullptr;
    }
    // The order matters: the range is checked before the code indexes the table. A code inside the
    // range is still refused when its entry is null, because the library does not name it or
    // set_kinds has not run.
    if (overflow != 0 || code < 0 || code >= kind_code_count || kinds[code] == nullptr) {
        PyErr_Format(PyExc_ValueError, "Token kind %R is no kind code", kind);
        return nullptr;
    }
    // An empty span, such as 3 to 3, is allowed. Nothing here compares the span with the length of
    // the text, which differs for strings, whose quotes count only in the span.
    if (offset < 0 || end < offset) {
        PyErr_Format(PyExc_ValueError, "Token offset %zd and end %zd: need 0 <= offset <= end",
                     offset, end);
        return nullptr;
    }
    PyObject* own_text = exact_text(text, "text");
    if (own_text == nullptr) {
        return nullptr;
    }
    PyObject* own_value = nullptr;
    if (value != Py_None) {
        own_value = exact_text(value, "value");
        if (own_value == nullptr) {
            Py_DECREF(own_text);
            return nullptr;
        }
        // Both are exact str or exact bytes by now, so comparing the type pointers is enough to
        // refuse a mixture.
        if (Py_TYPE(own_value) != Py_TYPE(own_text)) {
            PyErr_SetString(PyExc_TypeError, "Token text and value must both be str or both bytes");
            Py_DECREF(own_text);
            Py_DECREF(own_value);
            return nullptr;
        }
    }
    // new_token takes over both references, even when it fails, so neither may be released after
    // this call. It looks the kind up by code, so a plain int argument still gives a token that
    // carries the Kind member.
    return new_token(static_cast<exprlex::token_kind>(code), own_text, own_value, offset, end,
                     escaped != 0);
}

PyObject* token_get_value(PyObject* self, void*) {
    return token_value(as_token(self));
}

PyObject* token_get_is_failure(PyObject* self, void*) {
    return PyBool_FromLong(
        exprlex::is_failure(static_cast<exprlex::token_kind>(as_token(self)->code)));
}

// Whether the value differs from the one the text gives, as for the
// tokenizer's escaped strings, whose text is already resolved.
int value_given(token_object* t) {
    // Answers 1 for given, 0 for not and -1 with an exception. A value that was merely cached
    // equals the derived one and counts as not given, so reading t.value changes neither the repr
    // nor the pickle. Text 'x' with value 'y' answers 1.
    if (t->value == nullptr) {
        return 0;
    }
    PyObject* derived = derived_value(t);
    if (derived == nullptr) {
        return -1;
    }
    const int same = PyObject_RichCompareBool(derived, t->value, Py_EQ);
    Py_DECREF(derived);
    return same < 0 ? -1 : !same;
}

PyObject* token_repr(PyObject* self) {
    token_object* t = as_token(self);
    PyObject* name = PyObject_GetAttrString(t->kind, "name");
    if (name == nullptr) {
        return nullptr;
    }
    PyObject* head =
        PyUnicode_FromFormat("Token(Kind.%U, %R, %zd, %zd", name, t->text, t->offset, t->end);
    Py_DECREF(name);
    if (head == nullptr) {
        return nullptr;
    }
    const int given = value_given(t);
    PyObject* out = nullptr;
    if (given < 0) {
        // out stays null
    } else if (given) {
        // The value is printed only when the text would not give it back, and escaped only when
        // true, so a plain token shows just its kind, text, offset and end.
        out = PyUnicode_FromFormat("%U%s, value=%R)", head, t->escaped ? ", escaped=True" : "",
                                   t->value);
    } else {
        out = PyUnicode_FromFormat("%U%s)", head, t->escaped ? ", escaped=True" : "");
    }
    Py_DECREF(head);
    return out;
}

PyObject* token_richcompare(PyObject* a, PyObject* b, int op) {
    // Only equality between two Tokens is defined. For ordering, or for another type, Python gets
    // NotImplemented and can try the other operand.
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(b) != &token_type || Py_TYPE(a) != &token_type) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    token_object* x = as_token(a);
    token_object* y = as_token(b);
    // The cheap integer fields come first, so most differing tokens are settled without comparing
    // text. From here same is 1, 0 or -1, the last meaning that an exception is set.
    int same = x->code == y->code && x->offset == y->offset && x->end == y->end &&
               x->escaped == y->escaped;
    if (same) {
        same = PyObject_RichCompareBool(x->text, y->text, Py_EQ);
    }
    // With no stored value and no escapes, both values are the texts, just found equal, so the
    // step is skipped. Otherwise token_value fills in whichever is missing, so a token whose value
    // was already read still equals one whose value was not.
    if (same > 0 && (x->value != nullptr || y->value != nullptr || x->escaped)) {
        PyObject* vx = token_value(x);
        PyObject* vy = vx == nullptr ? nullptr : token_value(y);
        same = vy == nullptr ? -1 : PyObject_RichCompareBool(vx, vy, Py_EQ);
        Py_XDECREF(vx);
        Py_XDECREF(vy);
    }
    if (same < 0) {
        return nullptr;
    }
    return PyBool_FromLong(op == Py_EQ ? same : !same);
}

// Covers text, code, offset and end, all of which equality compares, so equal tokens hash alike.
// Tokens that differ only in value or escaped share a hash and are told apart by
// token_richcompare.
Py_hash_t token_hash(PyObject* self) {
    token_object* t = as_token(self);
    const Py_hash_t h = PyObject_Hash(t->text);
    if (h == -1) {
        return -1;
    }
    // Unsigned arithmetic, because the multiplications are meant to wrap and signed overflow is
    // undefined. Multiplying after each step makes order count: a text hash of 5 and code 1 give
    // (5 ^ 1) * 1000003 = 4000012 before the offset goes in.
    Py_uhash_t x = static_cast<Py_uhash_t>(h);
    for (const Py_ssize_t part : {static_cast<Py_ssize_t>(t->code), t->offset, t->end}) {
        x = (x ^ static_cast<Py_uhash_t>(part)) * 1000003u;
    }
    const auto out = static_cast<Py_hash_t>(x);
    // A hash slot returns -1 only to report an exception, so a real result of -1 becomes -2.
    return out == -1 ? -2 : out;
}

PyObject* token_reduce(PyObject* self, PyObject*) {
    token_object* t = as_token(self);
    const int given = value_given(t);
    if (given < 0) {
        return nullptr;
    }
    // The arguments follow the order of the names in token_new, which rebuilds the token and
    // checks it again. Unpickling therefore needs set_kinds to have run. None in the last place
    // lets the value be derived anew.
    return Py_BuildValue("O(OOnnOO)", reinterpret_cast<PyObject*>(&token_type), t->kind, t->text,
                         t->offset, t->end, t->escaped ? Py_True : Py_False,
                         given ? t->value : Py_None);
}

// Every entry is read-only. A token's hash and its cached value both rest on these fields, so a
// writable one could leave a token lost in its dict or holding a stale value.
PyMemberDef token_members[] = {
    {"kind", T_OBJECT_EX, offsetof(token_object, kind), READONLY,
     "The token's Kind, an IntEnum whose values are the library's kind codes."},
    {"text", T_OBJECT_EX, offsetof(token_object, text), READONLY,
     "The token's characters as they stand in the text (str for a str input, bytes for a\n"
     "bytes-like one). A string's raw body between its quotes; an error's character and\n"
     "the one after it, or the character alone at the end of the text. From tokenize(),\n"
     "a string's value, as the library's tokenizer stores it."},
    {"offset", T_PYSSIZET, offsetof(token_object, offset), READONLY,
     "Where the token's source begins: characters of a str, bytes of a bytes-like object.\n"
     "Unlike the C++ view, a string's offset is its opening quote."},
    {"end", T_PYSSIZET, offsetof(token_object, end), READONLY,
     "Just past the token's source, a string's closing quote included, so that\n"
     "text[t.offset:t.end] is the token's source span."},
    {"escaped", T_BOOL, offsetof(token_object, escaped), READONLY,
     "True for a string whose body holds a backslash, so that its value is not its text."},
    {nullptr, 0, 0, 0, nullptr},
};

// The value is a getter and not a member because it may still have to be made. The null setters
// make assignment fail.
PyGetSetDef token_getset[] = {
    {"value", token_get_value, nullptr,
     "A string's value, its escapes resolved (as exprlex.unescape does); for every other\n"
     "token the same as text.",
     nullptr},
    {"is_failure", token_get_is_failure, nullptr,
     "True for the failure kinds: error, symbol_error, number_error and string_error.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef token_methods[] = {
    {"__reduce__", token_reduce, METH_NOARGS, "Pickles a token by its fields."},
    {"__class_getitem__", Py_GenericAlias, METH_O | METH_CLASS,
     "Token[str] and Token[bytes], for annotations."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Filled in by ready_token_type, when the module is imported.
PyTypeObject token_type{};

bool ready_token_type() {
    // A static type holds a reference to itself, as PyVarObject_HEAD_INIT gives.
    Py_SET_REFCNT(&token_type, 1);
    token_type.tp_name = "exprlex.Token";
    token_type.tp_basicsize = sizeof(token_object);
    token_type.tp_dealloc = token_dealloc;
    token_type.tp_repr = token_repr;
    token_type.tp_hash = token_hash;
    // Without the base-type flag Python code cannot subclass Token, so the exact type tests in
    // token_richcompare miss no instance. Without the GC flag instances are not tracked, which
    // exact_text makes acceptable.
    token_type.tp_flags = Py_TPFLAGS_DEFAULT;
    token_type.tp_doc =
        "Token(kind, text, offset, end, escaped=False, value=None)\n"
        "--\n\n"
        "One token: its kind, its text, where its source begins and ends, whether it is\n"
        "an escaped string, and its value. Tokens compare equal when all of these are\n"
        "equal; they are hashable and immutable.";
    token_type.tp_richcompare = token_richcompare;
    token_type.tp_methods = token_methods;
    token_type.tp_members = token_members;
    token_type.tp_getset = token_getset;
    token_type.tp_new = token_new;
    if (PyType_Ready(&token_type) < 0) {
        return false;
    }
    // Patterns match a token's kind, text, offset and end by position.
    PyObject* args = Py_BuildValue("(ssss)", "kind", "text", "offset", "end");
    // tp_dict exists only once PyType_Ready has run, so the entry is added after it. Writing to
    // the dict directly bypasses the type's attribute cache, hence the PyType_Modified call.
    const bool ok =
        args != nullptr && PyDict_SetItemString(token_type.tp_dict, "__match_args__", args) == 0;
    Py_XDECREF(args);
    PyType_Modified(&token_type);
    return ok;
}

// Takes over the references to text and value whether or not it succeeds. Text may be null when
// making it failed, so a caller can pass the result of a creating call straight in; value may be
// null, to be derived later.
PyObject* new_token(exprlex::token_kind kind, PyObject* text, PyObject* value, Py_ssize_t offset,
                    Py_ssize_t end, bool escaped) {
    const auto code = static_cast<std::int32_t>(kind);
    PyObject* k = code >= 0 && code < kind_code_count ? kinds[code] : nullptr;
    if (text == nullptr || k == nullptr) {
        // With a null text an exception is already pending and must not be replaced. Only a
        // missing Kind raises here.
        if (text != nullptr) {
            PyErr_Format(PyExc_SystemError, "no Kind for code %d", static_cast<int>(code));
        }
        Py_XDECREF(text);
        Py_XDECREF(value);
        return nullptr;
    }
    token_object* t = PyObject_New(token_object, &token_type);
    if (t == nullptr) {
        Py_DECREF(text);
        Py_XDECREF(value);
        return nullptr;
    }
    // The table lends its entry, so the token takes a reference of its own. Tokens made earlier
    // keep their old members if set_kinds later replaces the table.
    Py_INCREF(k);
    t->kind = k;
    t->text = text;
    t->value = value;
    t->offset = offset;
    t->end = end;
    t->code = code;
    t->escaped = escaped ? 1 : 0;
    return reinterpret_cast<PyObject*>(t);
}

// Gives a borrowed reference, or null without setting an exception, so the caller must take a
// reference to keep it and raise its own error.
PyObject* kind_object(int code) {
    return code >= 0 && code < kind_code_count ? kinds[code] : nullptr;
}

bool set_kinds(PyObject* kind_class) {
    PyObject* made[kind_code_count] = {};
    for (int code = 0; code < kind_code_count; ++code) {
        if (!exprlex::is_kind(static_cast<exprlex::token_kind>(code))) {
            continue;
        }
        made[code] = PyObject_CallFunction(kind_class, "i", code);
        if (made[code] == nullptr) {
            for (PyObject* o : made) {
                Py_XDECREF(o);
            }
            return false;
        }
    }
    for (int code = 0; code < kind_code_count; ++code) {
        Py_XSETREF(kinds[code], made[code]);
    }
    return true;
}

namespace {

// The library's value of a body, as str or as bytes.
PyObject* unescaped(std::string_view raw, bool as_str) {
    try {
        const std::string value = exprlex::unescape(raw);
        const auto size = static_cast<Py_ssize_t>(value.size());
        // Resolving escapes keeps UTF-8 whole: a backslash goes with one byte,
        // and only n, r and t become other characters.
        return as_str ? str_of_utf8(value.data(), value.size())
                      : PyBytes_FromStringAndSize(value.data(), size);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
}

}  // namespace

// Keeps the type of its input, str for str and bytes for the rest, so a token's derived value is
// of the same type as its text. Returns a new reference, or null with an exception set.
PyObject* unescape_object(PyObject* raw) {
    if (PyUnicode_Check(raw)) {
        if (!ready(raw)) {
            return nullptr;
        }
        // An ASCII str is its own UTF-8 form; any other is encoded for the
        // call, not cached in the str for its lifetime.
        if (PyUnicode_IS_ASCII(raw)) {
            return unescaped(
                std::string_view(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(raw)),
                                 static_cast<std::size_t>(PyUnicode_GET_LENGTH(raw))),
                true);
        }
        // Strict encoding, so a str with a lone surrogate fails here with UnicodeEncodeError.
        PyObject* encoded = PyUnicode_AsUTF8String(raw);
        if (encoded == nullptr) {
            return nullptr;
        }
        // The view reads the memory of encoded, which is released only after the result has been
        // made.
        PyObject* out = unescaped(bytes_view(encoded), true);
        Py_DECREF(encoded);
        return out;
    }
    if (PyBytes_Check(raw)) {
        return unescaped(bytes_view(raw), false);
    }
    Py_buffer view;
    if (!PyObject_CheckBuffer(raw) || PyObject_GetBuffer(raw, &view, PyBUF_SIMPLE) < 0) {
        // An object without buffer support arrives with no exception set, and a refused request
        // may bring a TypeError of its own; both get the one message that names the type. Other
        // exceptions, such as BufferError, pass through unchanged.
        if (!PyErr_Occurred() || PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError,
                         "unescape() argument must be str or a bytes-like object, not %.200s",
                         Py_TYPE(raw)->tp_name);
        }
        return nullptr;
    }
    PyObject* out = unescaped(
        std::string_view(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len)),
        false);
    // Reached even when resolving runs out of memory, since unescaped then returns null and does
    // not throw.
    PyBuffer_Release(&view);
    return out;
}

}  // namespace binding
