"""Token, Kind, the names and messages, unescape, LineIndex and the version."""

import copy
import pickle
import re
from pathlib import Path

import pytest
from conftest import REPO

import exprlex
from exprlex import Kind, LineIndex, Token


def test_kind_agrees_with_kind_name_for_every_code():
    members = {int(k): k for k in Kind}
    for code in range(-3, 300):
        name = exprlex.kind_name(code)
        if name == "<unknown>":
            assert code not in members, code
            continue
        kind = members[code]
        assert str(kind) == name and f"{kind}" == name and f"{kind:>6}" == f"{name:>6}"
        assert Kind.named(name) is kind and kind.value == code
        assert kind.name == name or (len(name) == 1 and not name.isalnum())
        assert kind.family == exprlex.kind_family(code)
        assert kind.message == exprlex.error_message(code)
        assert kind.is_failure == (kind.family == "error")
    # Every kind that scanning can give is a member: the named ones and the
    # operator characters.
    assert {"plus_sign", "less_equal", "end_of_input", "string_error", "none", "comment", "blank"} <= Kind.__members__.keys()
    assert len(Kind) == 36


def test_kind_formats_its_code_for_a_numbers_format():
    assert f"{Kind.plus_sign:d}" == "43" and f"{Kind.symbol:03d}" == "008" and f"{Kind.plus_sign:x}" == "2b"
    assert Kind.symbol == 8 and Kind(43) is Kind.plus_sign
    with pytest.raises(ValueError, match="no kind is named"):
        Kind.named("plus")


@pytest.mark.parametrize(
    "kind, name, message, family",
    [
        (Kind.error, "error", "unrecognised character", "error"),
        (Kind.symbol_error, "symbol_error", "malformed symbol", "error"),
        (Kind.number_error, "number_error", "malformed number", "error"),
        (Kind.string_error, "string_error", "unterminated string literal", "error"),
        (Kind.end_of_input, "end_of_input", "", "operator"),
        (Kind.symbol, "symbol", "", "symbol"),
        (Kind.less, "less", "", "operator"),
        (43, "+", "", "operator"),
        (0, "none", "", ""),
        (5, "<unknown>", "", ""),
        (2**31 - 1, "<unknown>", "", ""),
        (-(2**31), "<unknown>", "", ""),
    ],
)
def test_names_messages_and_families(kind, name, message, family):
    assert exprlex.kind_name(kind) == name
    assert exprlex.error_message(kind) == message
    assert exprlex.kind_family(kind) == family


@pytest.mark.parametrize("code", [2**31, -(2**31) - 1, 2**70, -(2**70)])
@pytest.mark.parametrize("function", [exprlex.kind_name, exprlex.error_message, exprlex.kind_family])
def test_a_code_outside_32_bits_is_refused_as_javascript_refuses_it(function, code):
    with pytest.raises(OverflowError, match=rf"{function.__name__}\(\) argument must be a 32-bit integer, not {code}"):
        function(code)


def test_token_fields_compare_hash_and_print():
    (t,) = exprlex.scan("  'it\\'s'")
    assert (t.kind, t.text, t.value, t.offset, t.end, t.escaped, t.is_failure) == (
        Kind.string, "it\\'s", "it's", 2, 9, True, False)
    assert t == Token(Kind.string, "it\\'s", 2, 9, escaped=True)
    assert t == Token(9, "it\\'s", 2, 9, True)
    assert t != Token(Kind.string, "it\\'s", 2, 9)
    assert t != Token(Kind.string, b"it\\'s", 2, 9, True)
    assert t != Token(Kind.string, "it\\'s", 2, 9, True, value="other")
    assert (t == (9, "it\\'s", 2, 9)) is False
    assert hash(t) == hash(Token(Kind.string, "it\\'s", 2, 9, escaped=True))
    assert len({t, Token(Kind.string, "it\\'s", 2, 9, escaped=True)}) == 1
    assert repr(t) == "Token(Kind.string, \"it\\\\'s\", 2, 9, escaped=True)"
    assert str(t) == repr(t)
    with pytest.raises(AttributeError):
        t.text = "x"
    with pytest.raises(TypeError):
        t < t


def test_token_repr_evaluates_to_an_equal_token():
    text = "a := 'x\\\\y' $ 1..2 'é\\'"
    tokens = list(exprlex.scan(text)) + exprlex.tokenize(text)[0] + list(exprlex.scan(text.encode()))
    tokens += exprlex.tokenize(b"'q\\\\' b")[0]
    for t in tokens:
        again = eval(repr(t), {"Token": Token, "Kind": Kind})
        assert again == t and repr(again) == repr(t)
        assert pickle.loads(pickle.dumps(t)) == t and copy.copy(t) == t


def test_token_matches_patterns_by_position():
    match next(exprlex.scan("x")):
        case Token(Kind.symbol, text, offset, end):
            assert (text, offset, end) == ("x", 0, 1)
        case _:
            pytest.fail("no match")


@pytest.mark.parametrize(
    "args, error, message",
    [
        ((Kind.symbol, "x", 0), TypeError, "required"),
        (("symbol", "x", 0, 1), TypeError, "must be a Kind or an int"),
        ((5, "x", 0, 1), ValueError, "no kind code"),
        ((Kind.symbol, 1, 0, 1), TypeError, "text must be str or bytes"),
        ((Kind.symbol, "x", -1, 1), ValueError, "offset"),
        ((Kind.symbol, "x", 2, 1), ValueError, "offset"),
        ((Kind.symbol, "x", 0, 1, False, b"x"), TypeError, "both"),
    ],
)
def test_token_constructor_checks_its_arguments(args, error, message):
    with pytest.raises(error, match=message):
        Token(*args)


def test_token_of_subclassed_text_holds_a_plain_one():
    class Text(str):
        pass

    t = Token(Kind.symbol, Text("ab"), 0, 2)
    assert type(t.text) is str and t.text == "ab"
    assert Token[str] is not None and LineIndex[bytes] is not None


@pytest.mark.parametrize(
    "raw, value",
    [
        ("it\\'s", "it's"),
        ("a\\\\b", "a\\b"),
        ("\\n\\r\\t\\q\\N", "\n\r\tqN"),
        ("ab\\", "ab"),
        ("", ""),
        ("\\é€", "é€"),
        (b"\\n\\\xff", b"\n\xff"),
        (bytearray(b"x\\ty"), b"x\ty"),
        (memoryview(b"--\\n--")[2:4], b"\n"),
    ],
)
def test_unescape(raw, value):
    got = exprlex.unescape(raw)
    assert got == value and type(got) is type(value)


def test_unescape_is_the_value_of_every_escaped_string():
    text = "'a\\'b' '\\\\\\n' '\\é\\\\' 'x\\\\'"
    for t in exprlex.scan(text):
        assert t.escaped and exprlex.unescape(t.text) == t.value


def test_line_index_of_a_str_counts_characters():
    text = "é = 1\n\nnaïve + 'x\ny' $\n"
    index = LineIndex(text)
    assert index.line_count == 5
    assert [index.line(n) for n in range(0, 7)] == ["", "é = 1", "", "naïve + 'x", "y' $", "", ""]
    places = [(t.text, index.locate(t.offset)) for t in exprlex.scan(text)]
    assert places == [
        ("é", (1, 1)), ("é ", (1, 1)), ("=", (1, 3)), ("1", (1, 5)), ("na", (3, 1)), ("ï", (3, 3)),
        ("ïv", (3, 3)), ("ve", (3, 4)), ("+", (3, 7)), ("x\ny", (3, 9)), ("$\n", (4, 4)),
    ]
    assert index.locate(text.index("$")) == (4, 4)
    assert index.locate(len(text)) == index.locate(10**30) == (5, 1)


def test_line_index_of_bytes_counts_bytes():
    data = "é = 1\nb\n".encode()
    for form in (data, bytearray(data), memoryview(data)):
        index = LineIndex(form)
        assert index.locate(4) == (1, 5) and index.locate(7) == (2, 1)
        assert index.line(1) == "é = 1".encode() and index.line(2) == b"b"
    assert LineIndex(b"").line_count == 1 and LineIndex("").locate(0) == (1, 1)


def test_line_index_of_wide_characters_and_a_lone_surrogate():
    # Columns count code points, astral ones too, as str offsets do.
    text = "𝑥字é\n'𝑥' + y"
    index = LineIndex(text)
    assert [index.locate(t.offset) for t in exprlex.scan(text)] == [(1, 1)] * 4 + [(1, 2)] * 3 + [(1, 3)] * 2 + [(2, 1), (2, 5), (2, 7)]
    assert index.line(2) == "'𝑥' + y" and index.locate(len(text)) == (2, 8)
    # No UTF-8 form, so no index: as scan() says.
    with pytest.raises(UnicodeEncodeError):
        LineIndex("a\ud800")


def test_line_index_bad_arguments():
    with pytest.raises(TypeError, match="LineIndex"):
        LineIndex(None)
    with pytest.raises(TypeError, match="locate"):
        LineIndex("x").locate("0")
    with pytest.raises(ValueError, match="negative"):
        LineIndex("x").locate(-1)


def test_line_index_keeps_its_own_copy():
    data = bytearray(b"a\nb")
    index = LineIndex(data)
    data[1:2] = b"xxxx"
    assert index.line(2) == b"b" and index.locate(2) == (2, 1)


def test_version_is_the_project_version():
    from importlib.metadata import version

    assert exprlex.__version__ == version("exprlex")
    header = REPO / "include" / "exprlex" / "version.hpp"
    if header.exists():
        found = re.search(r'EXPRLEX_VERSION_STRING "([^"]+)"', header.read_text())
        assert found and exprlex.__version__ == found.group(1)


def test_every_public_name_is_documented():
    for name in exprlex.__all__:
        obj = getattr(exprlex, name)
        if name != "__version__":
            assert obj.__doc__ and obj.__doc__.strip(), name
    for attr in ("kind", "text", "value", "offset", "end", "escaped", "is_failure"):
        assert getattr(Token, attr).__doc__, attr
    for attr in ("locate", "line", "line_count"):
        assert getattr(LineIndex, attr).__doc__, attr
    for attr in ("kinds", "offsets", "lengths"):
        assert getattr(exprlex.TokenArrays, attr).__doc__, attr
    assert "offset" in exprlex.__doc__ and Path(exprlex.__file__).name == "__init__.py"
