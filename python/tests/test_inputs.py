"""What scan(), tokenize() and scan_arrays() take: every bytes-like form,
held safely while scanned, and a clear TypeError for anything else."""

import array
import gc
import mmap
import sys

import pytest
from helpers import fields

import exprlex

TEXT = b"total := price * 1.2e1 + 'fee\\n' # c\n count <> 3 $"
FUNCTIONS = [exprlex.scan, exprlex.tokenize, exprlex.scan_arrays]


def results(data):
    """What each function gives for data, in a form that compares across inputs."""
    tokens, ok = exprlex.tokenize(data)
    arrays = exprlex.scan_arrays(data)
    return (
        fields(exprlex.scan(data)),
        (fields(tokens), ok),
        (arrays.kinds.tolist(), arrays.offsets.tolist(), arrays.lengths.tolist()),
    )


def test_every_bytes_like_form_scans_alike(tmp_path):
    path = tmp_path / "text"
    path.write_bytes(TEXT)
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        forms = [
            bytearray(TEXT),
            memoryview(TEXT),
            memoryview(b"xx" + TEXT + b"yy")[2:-2],
            array.array("B", TEXT),
            mapped,
        ]
        want = results(TEXT)
        for form in forms:
            assert results(form) == want, type(form)
    # Any contiguous buffer is its bytes, whatever its item size.
    wide = array.array("H", b"a+bc")
    assert [t.text for t in exprlex.scan(wide)] == [b"a", b"+", b"bc"]


@pytest.mark.parametrize("bad", [None, 1, 1.5, ["a", "+"], ("a",), {"a": 1}, object(), iter(b"a")])
@pytest.mark.parametrize("function", FUNCTIONS, ids=lambda f: f.__name__)
def test_anything_else_is_a_type_error(function, bad):
    # Each names what it takes: scan_arrays no str.
    takes = "a bytes-like object" if function is exprlex.scan_arrays else "str or a bytes-like object"
    with pytest.raises(TypeError, match=rf"^{function.__name__}\(\) argument must be {takes}, not {type(bad).__name__}$"):
        function(bad)


def test_type_errors_of_the_other_functions():
    for function in (exprlex.kind_name, exprlex.error_message, exprlex.kind_family):
        for bad in (None, "symbol", 1.0, [8]):
            with pytest.raises(TypeError, match=rf"{function.__name__}\(\) argument must be a Kind or an int"):
                function(bad)
    for bad in (None, 1, ["x"]):
        with pytest.raises(TypeError, match=r"unescape\(\) argument must be str or a bytes-like object"):
            exprlex.unescape(bad)
    with pytest.raises(TypeError, match=r"scan_arrays\(\) argument must be a bytes-like object, not str"):
        exprlex.scan_arrays("a + b")
    with pytest.raises(TypeError):
        exprlex.scan()
    with pytest.raises(TypeError):
        exprlex.scan(b"a", b"b")


def test_non_contiguous_memory_is_refused():
    strided = memoryview(b"a+b+c")[::2]
    for function in FUNCTIONS:
        with pytest.raises(BufferError):
            function(strided)


def test_a_bytearray_cannot_be_resized_while_it_is_scanned():
    data = bytearray(TEXT * 2000)
    want = fields(exprlex.scan(bytes(data)))
    it = exprlex.scan(data)
    got = [next(it)]
    with pytest.raises(BufferError):
        data.extend(b"more")
    with pytest.raises(BufferError):
        del data[:]
    got.extend(it)
    assert fields(got) == want
    # Once the scan is over, the buffer is let go even while the iterator lives.
    data.extend(b" more")
    assert list(it) == []


def test_an_mmap_cannot_be_closed_while_it_is_scanned(tmp_path):
    path = tmp_path / "text"
    path.write_bytes(TEXT)
    with open(path, "r+b") as f:
        mapped = mmap.mmap(f.fileno(), 0)
        it = exprlex.scan(mapped)
        next(it)
        with pytest.raises(BufferError):
            mapped.close()
        del it
        mapped.close()


def test_the_text_is_kept_alive_by_the_scan_and_let_go_after_it():
    data = bytes(TEXT) + b" tail"
    text = TEXT.decode() + " é tail"
    before = (sys.getrefcount(data), sys.getrefcount(text))
    its = [exprlex.scan(data), exprlex.scan(text)]
    assert sys.getrefcount(data) > before[0] and sys.getrefcount(text) > before[1]
    for it in its:
        for _ in it:
            pass
    gc.collect()
    assert (sys.getrefcount(data), sys.getrefcount(text)) == before
    for f in FUNCTIONS[1:]:
        f(data)
    exprlex.tokenize(text)
    assert (sys.getrefcount(data), sys.getrefcount(text)) == before


def test_an_iterator_outlives_its_only_reference_to_the_text():
    it = exprlex.scan(bytes(TEXT) + b" x")
    it2 = exprlex.scan(TEXT.decode() + " é")
    gc.collect()
    assert [t.text for t in it][-1] == b"x"
    assert [t.text for t in it2][-2:] == ["é", "é"]


def test_a_scan_is_its_own_iterator_and_ends_for_good():
    it = exprlex.scan("a b")
    assert iter(it) is it
    assert [t.text for t in it] == ["a", "b"]
    assert list(it) == [] and next(it, None) is None
    assert list(exprlex.scan("")) == [] and list(exprlex.scan(b"  # c")) == []
    assert exprlex.tokenize("") == ([], True) and len(exprlex.scan_arrays(b"")) == 0


def test_large_texts_cross_chunks_in_both_forms():
    # Many chunks, a text past the size from which the GIL is released, and
    # non-ASCII bytes where chunks end.
    piece = "abc := 'é\\'x' + 1.5e3 # ç\n$ é "
    text = piece * 20000
    data = text.encode()
    by_bytes = list(exprlex.scan(data))
    assert len(by_bytes) > 100000
    by_str = list(exprlex.scan(text))
    n = len(list(exprlex.scan(piece.encode())))
    assert fields(by_str[:n]) == fields(exprlex.scan(piece))
    step = len(piece)
    for i in (0, 1, 12345, 19999):
        chunk = by_str[i * n : (i + 1) * n]
        assert [(t.kind, t.text, t.offset - i * step, t.end - i * step) for t in chunk] == fields(
            exprlex.scan(piece)
        )
    assert [t.kind for t in by_str] == [t.kind for t in by_bytes]


def test_many_errors_in_wide_characters_map_in_one_pass():
    # Every byte of each character an error, whose text runs into the next
    # character: a map that started again from the text's start on each would
    # take hours here.
    text = "€𝑥" * 100000
    tokens, ok = exprlex.tokenize(text)
    scanned = list(exprlex.scan(text))
    assert not ok and len(tokens) == 1 and len(scanned) == 700000
    assert [(t.offset, t.end, t.text) for t in scanned[-5:]] == [(199998, 199999, "€𝑥")] + [(199999, 200000, "𝑥")] * 4
    assert (scanned[2].offset, scanned[2].text) == (0, "€𝑥")
