"""The scanner's shared table of texts and tokens, through scan() and
tokenize() in both their bytes and str forms."""

import pytest
from conftest import load_scan_table
from helpers import character_holding, fields, has_body, owned, str_form, view_offset

import exprlex
from exprlex import Kind, Token

ROWS = load_scan_table()


def test_the_table_is_there():
    assert len(ROWS) > 30, "tests/data/scan_table.json not found or empty (EXPRLEX_SCAN_TABLE)"


@pytest.mark.parametrize("group, data, expected", ROWS, ids=[repr(r[1]) for r in ROWS])
def test_scan_of_bytes_gives_the_table(group, data, expected):
    tokens = list(exprlex.scan(data))
    got = [[exprlex.kind_name(t.kind), t.text.decode("latin-1"), view_offset(t)] for t in tokens]
    assert got == [row[:3] for row in expected], group
    assert [t.escaped for t in tokens] == [len(row) > 3 and row[3] for row in expected]
    for t in tokens:
        # The source span: the quotes around a body, an error's character alone.
        src = data[t.offset : t.end]
        if t.kind == Kind.string:
            assert src == b"'" + t.text + b"'"
        elif has_body(t.kind, t.text):
            assert src == b"'" + t.text
        elif t.kind == Kind.error:
            assert src == t.text[:1]
        else:
            assert src == t.text


@pytest.mark.parametrize("group, data, expected", ROWS, ids=[repr(r[1]) for r in ROWS])
def test_tokenize_is_the_scan_up_to_the_first_failure(group, data, expected):
    scanned = list(exprlex.scan(data))
    tokens, ok = exprlex.tokenize(data)
    want = owned(scanned)
    # The tokenizer completes an error at the last character with a NUL.
    if want and want[-1][0] == Kind.error and scanned[len(want) - 1].end == len(data):
        want[-1] = (Kind.error, want[-1][1] + b"\0", *want[-1][2:])
    assert fields(tokens) == want
    assert ok == (not any(t.is_failure for t in scanned))
    assert all(t.value == t.text for t in tokens)


@pytest.mark.parametrize("group, data, expected", ROWS, ids=[repr(r[1]) for r in ROWS])
def test_str_form_maps_the_bytes_form(group, data, expected):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        pytest.skip("not UTF-8")
    want = [str_form(text, t) for t in exprlex.scan(data)]
    assert list(exprlex.scan(text)) == want
    tokens, ok = exprlex.tokenize(text)
    assert ok == exprlex.tokenize(data)[1]
    assert [t.kind for t in tokens] == [t.kind for t in want[: len(tokens)]]


# (text, tokens of the str, tokens of its UTF-8 bytes)
NON_ASCII = [
    # A lone character outside a string: the two error tokens of its bytes
    # both hold the whole character in the str form.
    (
        "é",
        [Token(Kind.error, "é", 0, 1), Token(Kind.error, "é", 0, 1)],
        [Token(Kind.error, b"\xc3\xa9", 0, 1), Token(Kind.error, b"\xa9", 1, 2)],
    ),
    (
        "a€b",
        [
            Token(Kind.symbol, "a", 0, 1),
            Token(Kind.error, "€", 1, 2),
            Token(Kind.error, "€", 1, 2),
            Token(Kind.error, "€b", 1, 2),
            Token(Kind.symbol, "b", 2, 3),
        ],
        [
            Token(Kind.symbol, b"a", 0, 1),
            Token(Kind.error, b"\xe2\x82", 1, 2),
            Token(Kind.error, b"\x82\xac", 2, 3),
            Token(Kind.error, b"\xacb", 3, 4),
            Token(Kind.symbol, b"b", 4, 5),
        ],
    ),
    # An error next to a character: its text is that whole character too.
    ("$😀", [Token(Kind.error, "$😀", 0, 1)] + [Token(Kind.error, "😀", 1, 2)] * 4, None),
    # Offsets after non-ASCII strings and comments count characters.
    (
        "'naïve' + x # ça\n'€\\'' ''",
        [
            Token(Kind.string, "naïve", 0, 7),
            Token(Kind.plus_sign, "+", 8, 9),
            Token(Kind.symbol, "x", 10, 11),
            Token(Kind.string, "€\\'", 17, 22, escaped=True),
            Token(Kind.string, "", 23, 25),
        ],
        None,
    ),
    ("x 'ünterminated", [Token(Kind.symbol, "x", 0, 1), Token(Kind.string_error, "ünterminated", 2, 15)], None),
    ("ß'", [Token(Kind.error, "ß", 0, 1), Token(Kind.error, "ß'", 0, 1), Token(Kind.string_error, "'", 1, 2)], None),
]


@pytest.mark.parametrize("text, as_str, as_bytes", NON_ASCII)
def test_non_ascii_offsets_and_texts(text, as_str, as_bytes):
    data = text.encode()
    assert list(exprlex.scan(text)) == as_str
    assert [str_form(text, t) for t in exprlex.scan(data)] == as_str
    if as_bytes is not None:
        assert list(exprlex.scan(data)) == as_bytes


def test_escaped_values_in_both_forms():
    (b,) = exprlex.scan(b"'a\\nb\\\\c\\'\xc3\xa9'")
    (s,) = exprlex.scan("'a\\nb\\\\c\\'é'")
    assert b.value == b"a\nb\\c'\xc3\xa9" and s.value == "a\nb\\c'é"
    assert b.text == b"a\\nb\\\\c\\'\xc3\xa9" and s.text == "a\\nb\\\\c\\'é"
    assert exprlex.tokenize("'a\\nb\\\\c\\'é'")[0] == [Token(Kind.string, "a\nb\\c'é", 0, 12, True, "a\nb\\c'é")]


def test_tokenize_error_at_the_end_keeps_the_tokenizer_nul():
    assert exprlex.tokenize(b"a$") == ([Token(Kind.symbol, b"a", 0, 1), Token(Kind.error, b"$\0", 1, 2)], False)
    assert exprlex.tokenize("é") == ([Token(Kind.error, "é", 0, 1)], False)
    assert exprlex.tokenize("aé")[0][-1] == Token(Kind.error, "é", 1, 2)
    assert exprlex.tokenize("a $")[0][-1] == Token(Kind.error, "$\0", 2, 3)


@pytest.mark.parametrize("failure", ["", " 1e $ x"])
@pytest.mark.parametrize("pieces", [34, 171, 172, 600])
def test_tokenize_of_many_chunks_is_the_whole_scan(pieces, failure):
    # Its list is made at the size of the first chunk of 512 tokens and
    # appended to after: every token is there once, in order, up to the
    # first failure, which may be in any chunk. Three tokens a piece: 101,
    # 512, 515 and 1799 of them before the failure.
    piece = "'q\\é' a1 <= "
    text = (piece * pieces)[: -len("<= ")] + failure
    for form in (text, text.replace("é", "e"), text.encode()):
        scanned = list(exprlex.scan(form))
        got, ok = exprlex.tokenize(form)
        assert [(t.kind, t.text, t.offset, t.end) for t in got] == owned(scanned)
        assert ok == (not failure) and len(scanned) == 3 * pieces - 1 + 4 * bool(failure)


def test_lone_surrogates_cannot_be_encoded():
    for f in (exprlex.scan, exprlex.tokenize, exprlex.unescape):
        with pytest.raises(UnicodeEncodeError):
            f("a \ud800 b")
    # Wherever it stands, in a str of two or of four bytes a character.
    for wide in ("", "\U0001d465"):
        for at in range(40):
            text = wide + "x" * at + "\udfff" + "y" * 20
            with pytest.raises(UnicodeEncodeError):
                exprlex.scan(text)


@pytest.mark.parametrize("char", ["é", "ÿ", "ж", "字", "\uffff", "😀", "\U0010ffff"])
def test_non_ascii_characters_at_every_place_of_a_str(char):
    """A character of each width of str and of each length of UTF-8, at every
    place of the first groups of characters the str is encoded by, inside a
    string, a comment and outside both: the str form is the bytes form mapped."""
    for at in range(40):
        for text in (
            "'" + "a" * at + char + "' + b # " + char * 3 + "c" * at + char,
            "x" * at + char + " + " + char + char + "y",
            char * at + " 'q" + char + "' z",
            "'\\n" + "é" * at + char + "\\" + char + "' + 'e\\'" + char * at + "'",
        ):
            want = [str_form(text, t) for t in exprlex.scan(text.encode())]
            assert list(exprlex.scan(text)) == want, (at, text)
            tokens, ok = exprlex.tokenize(text)
            assert [(t.kind, t.offset, t.end) for t in tokens] == [(t.kind, t.offset, t.end) for t in want[: len(tokens)]]
            # A string's text from tokenize is its value, made from the resolved bytes.
            assert [t.text for t in tokens if t.kind == Kind.string] == [
                exprlex.unescape(t.text) for t in want[: len(tokens)] if t.kind == Kind.string
            ]


@pytest.mark.parametrize("char", ["é", "字", "😀"])
@pytest.mark.parametrize("tokens_before", [0, 511, 512, 513, 1800, 12000])
def test_a_character_outside_strings_and_comments_after_many_tokens(char, tokens_before):
    """Non-ASCII characters inside strings and comments, then one outside
    them after chunks of tokens, in texts scanned with the GIL and without:
    every token, before it and after, is the bytes form mapped, with the
    scan's options kept."""
    body = "'a" + char + "\\" + char + "' # " + char + "\n"
    text = (body + "x ") * (tokens_before // 2) + char + " y '" + char + "\\n' $" + char
    data = text.encode()
    holding = character_holding(text)
    for options in ({}, {"comments": True, "blanks": True}):
        want = [str_form(text, t, holding) for t in exprlex.scan(data, **options)]
        assert list(exprlex.scan(text, **options)) == want, options
    tokens, ok = exprlex.tokenize(text)
    assert not ok and fields(tokens) == fields(
        [Token(t.kind, t.value, t.offset, t.end) for t in exprlex.scan(text)][: len(tokens)]
    )
    assert [t.text for t in tokens if t.escaped] == [exprlex.unescape(t.text) for t in want if t.escaped][
        : sum(t.escaped for t in tokens)
    ]


def test_ascii_str_is_the_bytes_form_decoded():
    text = "rate:=base*1.5e3 # c\n'it\\'s' $x 1..2 'open"
    assert [(t.kind, t.text.encode(), t.offset, t.end, t.escaped) for t in exprlex.scan(text)] == [
        (t.kind, t.text, t.offset, t.end, t.escaped) for t in exprlex.scan(text.encode())
    ]
