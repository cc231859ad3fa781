"""Comments and runs of blanks as tokens, asked of scan() and scan_arrays():
with both, the tokens cover the text exactly; dropping the new kinds gives
the tokens without the options."""

import pytest
from conftest import load_scan_table
from helpers import fields
from hypothesis import given, settings
from hypothesis import strategies as st

import exprlex
from exprlex import Kind

ROWS = load_scan_table()
NEW = (Kind.comment, Kind.blank)
TEXTS = st.binary(max_size=200) | st.text(alphabet="ab1.e+-'\\#/*\n\t\r $é€😀", max_size=200)


def covered(data):
    """The spans of the tokens of data with both options, checked to tile it."""
    tokens = list(exprlex.scan(data, comments=True, blanks=True))
    at = 0
    for t in tokens:
        assert (t.offset, t.end > t.offset) == (at, True), f"gap or overlap before {t!r}"
        at = t.end
    assert at == len(data)
    return tokens


def check(data):
    plain = fields(exprlex.scan(data))
    both = list(exprlex.scan(data, comments=True, blanks=True))
    assert [f for f, t in zip(fields(both), both) if t.kind not in NEW] == plain
    for options, dropped in (({"comments": True}, Kind.blank), ({"blanks": True}, Kind.comment)):
        assert fields(exprlex.scan(data, **options)) == fields(t for t in both if t.kind != dropped)
    assert fields(exprlex.scan(data, comments=False, blanks=False)) == plain
    raw = data.encode("utf-8", "surrogatepass") if isinstance(data, str) else data
    covered(raw)
    arrays = exprlex.scan_arrays(raw, comments=True, blanks=True)
    assert list(zip(arrays.kinds, arrays.offsets, arrays.lengths)) == [
        (t.kind, t.offset, t.end - t.offset) for t in exprlex.scan(raw, comments=True, blanks=True)
    ]


@pytest.mark.parametrize("group, data, expected", ROWS, ids=[repr(r[1]) for r in ROWS])
def test_every_table_row(group, data, expected):
    check(data)


@settings(max_examples=400, deadline=None)
@given(TEXTS)
def test_random_texts(data):
    check(data)


def test_the_new_kinds_and_their_texts():
    text = "a # c\n\t/* é */ 'x /* y */' // z\n/* open"
    shown = [(str(t.kind), t.text) for t in exprlex.scan(text, comments=True, blanks=True)]
    assert shown == [
        ("symbol", "a"), ("blank", " "), ("comment", "# c"), ("blank", "\n\t"), ("comment", "/* é */"),
        ("blank", " "), ("string", "x /* y */"), ("blank", " "), ("comment", "// z"), ("blank", "\n"),
        ("comment", "/* open"),
    ]
    assert (exprlex.kind_family(Kind.comment), exprlex.kind_family(Kind.blank)) == ("comment", "blank")


@pytest.mark.parametrize("call", [exprlex.scan, exprlex.scan_arrays])
def test_the_options_are_checked(call):
    with pytest.raises(TypeError, match="unexpected keyword argument 'comment'"):
        call(b"a", comment=True)
    with pytest.raises(TypeError, match="blanks must be a bool, not int"):
        call(b"a", blanks=1)
    with pytest.raises(TypeError, match="takes 1 positional argument"):
        call(b"a", True)
    with pytest.raises(TypeError, match="takes 1 positional argument"):
        call()
