"""exprlex: a lexical analyser for arithmetic and logical expression text.

The lexer is the exprlex C++ library, compiled into this package:

    >>> import exprlex
    >>> [(str(t.kind), t.text) for t in exprlex.scan("rate := base * 1.5e3")]
    [('symbol', 'rate'), ('assign', ':='), ('symbol', 'base'), ('*', '*'), ('number', '1.5e3')]

scan(text) hands out every token, going on after errors; tokenize(text) gives
the tokenizer's list up to the first error and whether there was none;
scan_arrays(data) gives every token of a bytes-like object as three arrays.

Offsets count the characters of a str and the bytes of a bytes-like object.
The lexer reads the UTF-8 form of a str, so its offsets count bytes; each is
mapped to the characters that hold the bytes: a token's offset is the index
of the character that holds its first byte, and its end is the index just
past the character that holds its last byte. So text[t.offset:t.end] is the
token's source span as whole characters. Unlike the C++ view, a string's
offset is its opening quote.
"""

import types
import unicodedata
from enum import IntEnum

from . import _exprlex
from ._exprlex import (
    LineIndex,
    Token,
    TokenArrays,
    __version__,
    error_message,
    kind_family,
    kind_name,
    scan,
    scan_arrays,
    tokenize,
    unescape,
)

__all__ = [
    "Kind",
    "LineIndex",
    "Token",
    "TokenArrays",
    "__version__",
    "error_message",
    "kind_family",
    "kind_name",
    "scan",
    "scan_arrays",
    "tokenize",
    "unescape",
]


def _member_name(name):
    """The member name of a kind: its library name, or the Unicode name of a
    lone operator character ('+' is plus_sign)."""
    if name.isidentifier():
        return name
    return unicodedata.name(name).lower().replace(" ", "_").replace("-", "_")


class Kind(IntEnum):
    """The kind of a token; the values are the library's kind codes.

    A named kind's member has the library's name (Kind.symbol,
    Kind.less_equal, Kind.end_of_input); a lone operator character, stored
    under its own code, is named by its Unicode name (Kind.plus_sign is '+',
    43). str() of a member is the library's name, kind_name(member).
    """

    _ignore_ = ["_members", "_code", "_name"]
    _members = vars()
    for _code, _name in _exprlex._kind_codes():
        _members[_member_name(_name)] = _code

    def __str__(self):
        return kind_name(self)

    def __format__(self, how):
        # A number's format ("d", "x", ...) writes the code, any other the name.
        if how and how[-1] in "bcdoxXn":
            return int.__format__(int(self), how)
        return format(str(self), how)

    @property
    def family(self):
        """The family the kind is coloured by: 'operator', 'symbol', 'number',
        'string', 'comment', 'blank' or 'error' ('' for none)."""
        return kind_family(self)

    @property
    def message(self):
        """The message that reports a failure kind; '' for any other kind."""
        return error_message(self)

    @property
    def is_failure(self):
        """True for error, symbol_error, number_error and string_error."""
        return self.message != ""

    @classmethod
    def named(cls, name):
        """The member whose library name is name: Kind.named('+') is
        Kind.plus_sign, Kind.named('symbol') is Kind.symbol."""
        for member in cls:
            if kind_name(member) == name:
                return member
        raise ValueError(f"no kind is named {name!r}")


_exprlex._set_kinds(Kind)

# LineIndex[str] and LineIndex[bytes], for annotations, as Token[str] and Token[bytes].
LineIndex.__class_getitem__ = classmethod(types.GenericAlias)
