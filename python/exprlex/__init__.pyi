# Types of the exprlex package. The members of Kind are the library's kinds;
# tests/test_package.py checks them, and every other name here, against the
# installed package.
from enum import IntEnum
from typing import AnyStr, Final, Generic, Iterator, final, overload

from _typeshed import ReadableBuffer

__version__: Final[str]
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

class Kind(IntEnum):
    none = 0
    error = 1
    symbol_error = 2
    number_error = 3
    string_error = 4
    end_of_input = 6
    number = 7
    symbol = 8
    string = 9
    assign = 10
    shift_right = 11
    shift_left = 12
    less_equal = 13
    not_equal = 14
    greater_equal = 15
    comment = 16
    blank = 17
    exclamation_mark = 33
    percent_sign = 37
    left_parenthesis = 40
    right_parenthesis = 41
    asterisk = 42
    plus_sign = 43
    comma = 44
    hyphen_minus = 45
    solidus = 47
    colon = 58
    less = 60
    equal = 61
    greater = 62
    question_mark = 63
    left_square_bracket = 91
    right_square_bracket = 93
    circumflex_accent = 94
    left_curly_bracket = 123
    right_curly_bracket = 125
    @property
    def family(self) -> str: ...
    @property
    def message(self) -> str: ...
    @property
    def is_failure(self) -> bool: ...
    @classmethod
    def named(cls, name: str) -> Kind: ...

@final
class Token(Generic[AnyStr]):
    __match_args__ = ("kind", "text", "offset", "end")
    def __new__(
        cls,
        kind: int,
        text: AnyStr,
        offset: int,
        end: int,
        escaped: bool = ...,
        value: AnyStr | None = ...,
    ) -> Token[AnyStr]: ...
    @property
    def kind(self) -> Kind: ...
    @property
    def text(self) -> AnyStr: ...
    @property
    def value(self) -> AnyStr: ...
    @property
    def offset(self) -> int: ...
    @property
    def end(self) -> int: ...
    @property
    def escaped(self) -> bool: ...
    @property
    def is_failure(self) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class TokenArrays:
    @property
    def kinds(self) -> memoryview: ...
    @property
    def offsets(self) -> memoryview: ...
    @property
    def lengths(self) -> memoryview: ...
    def __len__(self) -> int: ...

class LineIndex(Generic[AnyStr]):
    @overload
    def __init__(self: LineIndex[str], text: str) -> None: ...
    @overload
    def __init__(self: LineIndex[bytes], text: ReadableBuffer) -> None: ...
    def locate(self, offset: int, /) -> tuple[int, int]: ...
    @property
    def line_count(self) -> int: ...
    def line(self, number: int, /) -> AnyStr: ...

@overload
def scan(__text: str, *, comments: bool = ..., blanks: bool = ...) -> Iterator[Token[str]]: ...
@overload
def scan(__text: ReadableBuffer, *, comments: bool = ..., blanks: bool = ...) -> Iterator[Token[bytes]]: ...
@overload
def tokenize(__text: str) -> tuple[list[Token[str]], bool]: ...
@overload
def tokenize(__text: ReadableBuffer) -> tuple[list[Token[bytes]], bool]: ...
def scan_arrays(data: ReadableBuffer, /, *, comments: bool = ..., blanks: bool = ...) -> TokenArrays: ...
def kind_name(kind: int, /) -> str: ...
def error_message(kind: int, /) -> str: ...
def kind_family(kind: int, /) -> str: ...
@overload
def unescape(__raw: str) -> str: ...
@overload
def unescape(__raw: ReadableBuffer) -> bytes: ...
