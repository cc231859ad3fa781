"""Random texts against the exprlex-dump --json listing of the same bytes,
and the str form of every text that is UTF-8 against its bytes form."""

import json
import random
import subprocess

from helpers import str_form, view_offset
from hypothesis import given, settings
from hypothesis import strategies as st

import exprlex
from exprlex import Kind

# Pieces that meet at every kind of boundary: operators and their pairs,
# numbers and their malformed forms, strings with escapes, the comment styles,
# blanks, unclaimed bytes and non-ASCII characters.
PIECES = [
    "a", "Zed", "x_1", "_", "1", "42", ".", "5.", ".5", "e", "E", "1e", "1e5", "2e+", "-", "+",
    "'", "'ab'", "\\", "\\'", "\\\\", "\\n", "#", "//", "/*", "*/", "/", "*", "\n", " ", "\t",
    "\r", "<", ">", "=", "!", ":", ";", "&", "|", "(", ")", "$", "~", "\0", "\x7f", "é", "€",
    "😀", "\x80", "\xff",
]

texts = st.one_of(
    st.lists(st.sampled_from(PIECES), max_size=30).map("".join).map(lambda s: s.encode("utf-8")),
    st.lists(st.sampled_from(PIECES), max_size=30).map("".join).map(lambda s: s.encode("latin-1", "replace")),
    st.binary(max_size=40),
)


def replaced_per_byte(data):
    """data as text, each byte of no well-formed UTF-8 sequence U+FFFD (not
    each maximal run of them, as Python's own "replace" has it)."""
    out, i = [], 0
    while i < len(data):
        for n in (1, 2, 3, 4):
            try:
                out.append(data[i:i + n].decode("utf-8"))
                i += n
                break
            except UnicodeDecodeError:
                pass
        else:
            out.append("\ufffd")
            i += 1
    return "".join(out)


def dump(program, tmp_path, datas, keep_going):
    """The dump's listing of each text: (tokens, summary) per text."""
    paths = []
    for i, data in enumerate(datas):
        path = tmp_path / f"t{i}"
        path.write_bytes(data)
        paths.append(str(path))
    args = [str(program), "--json"] + (["-k"] if keep_going else []) + ["--"] + paths
    out = subprocess.run(args, capture_output=True, check=False).stdout
    listings, tokens = [], []
    for line in out.decode("utf-8").splitlines():
        record = json.loads(line)
        if "input" in record:
            listings.append((tokens, record))
            tokens = []
        else:
            # The text as written, with its exact bytes beside it where a
            # byte is not UTF-8 and the text holds U+FFFD in its place.
            exact = record.pop("text_bytes", None)
            if exact is None:
                record["text"] = record["text"].encode("utf-8")
            else:
                assert record["text"] == replaced_per_byte(bytes.fromhex(exact)) != exact, record
                record["text"] = bytes.fromhex(exact)
            tokens.append(record)
    assert len(listings) == len(datas)
    return listings


def same_text(dumped, expected, token, data):
    """The dump's text is the tokenizer's; for an error at the very end the
    tokenizer's NUL after the character may or may not be listed."""
    if dumped == expected:
        return True
    at_end = token.kind == Kind.error and token.end == len(data)
    return at_end and (dumped + b"\0" == expected or dumped == expected + b"\0")


def check(program, tmp_path, datas):
    every = dump(program, tmp_path, datas, keep_going=True)
    first = dump(program, tmp_path, datas, keep_going=False)
    for data, (listed, summary), (listed_first, summary_first) in zip(datas, every, first):
        scanned = list(exprlex.scan(data))
        index = exprlex.LineIndex(data)
        assert len(listed) == len(scanned), data
        for record, t in zip(listed, scanned):
            assert (record["kind"], record["offset"]) == (t.kind, view_offset(t)), data
            assert same_text(record["text"], t.value, t, data), (data, record, t)
            assert (record["line"], record["column"]) == index.locate(view_offset(t)), data
        assert summary["errors"] == sum(t.is_failure for t in scanned)

        tokens, ok = exprlex.tokenize(data)
        assert ok == summary_first["ok"]
        assert len(listed_first) == len(tokens), data
        for record, t in zip(listed_first, tokens):
            assert (record["kind"], record["offset"]) == (t.kind, view_offset(t)), data
            assert same_text(record["text"], t.text, t, data), (data, record, t)

        arrays = exprlex.scan_arrays(data)
        assert arrays.kinds.tolist() == [t.kind for t in scanned]
        assert arrays.offsets.tolist() == [t.offset for t in scanned]
        assert arrays.lengths.tolist() == [t.end - t.offset for t in scanned]

        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            continue
        assert list(exprlex.scan(text)) == [str_form(text, t) for t in scanned], text


@settings(max_examples=80, deadline=None)
@given(st.lists(texts, min_size=1, max_size=20))
def test_random_texts_against_the_dump(dump_program, tmp_path_factory, datas):
    check(dump_program, tmp_path_factory.mktemp("texts"), datas)


def test_many_seeded_texts_against_the_dump(dump_program, tmp_path):
    rng = random.Random(20240625)
    datas = []
    for _ in range(2000):
        if rng.random() < 0.2:
            datas.append(bytes(rng.randrange(256) for _ in range(rng.randrange(60))))
        else:
            datas.append("".join(rng.choice(PIECES) for _ in range(rng.randrange(40))).encode("utf-8"))
    check(dump_program, tmp_path, datas)
