"""scan_arrays(): three buffers of one item per token, the spans scan() gives."""

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import exprlex


@settings(max_examples=300, deadline=None)
@given(st.binary(max_size=300) | st.text(alphabet="ab1.e+-'\\#/*\n $é", max_size=300).map(str.encode))
def test_arrays_are_the_scan(data):
    arrays = exprlex.scan_arrays(data)
    tokens = list(exprlex.scan(data))
    assert len(arrays) == len(tokens) == len(arrays.kinds) == len(arrays.offsets) == len(arrays.lengths)
    assert list(zip(arrays.kinds, arrays.offsets, arrays.lengths)) == [
        (t.kind, t.offset, t.end - t.offset) for t in tokens
    ]


def test_array_formats():
    arrays = exprlex.scan_arrays(b"x := 'y' + 1")
    for view, fmt, size in ((arrays.kinds, "B", 1), (arrays.offsets, "Q", 8), (arrays.lengths, "I", 4)):
        assert (view.format, view.itemsize, view.ndim, view.readonly) == (fmt, size, 1, True)
        assert view.nbytes == size * len(arrays)
    assert arrays.lengths.tolist() == [1, 2, 3, 1, 1]
    assert repr(arrays) == "<exprlex.TokenArrays of 5 tokens>"
    empty = exprlex.scan_arrays(bytearray())
    assert len(empty) == 0 and empty.offsets.tolist() == [] and bytes(empty.kinds) == b""


def test_arrays_outlive_the_result_and_the_text():
    data = bytearray(b"a + b " * 1000)
    offsets = exprlex.scan_arrays(data).offsets
    data[:] = b""
    assert len(offsets) == 3000 and offsets[-1] == 5998


def test_numpy_shares_the_buffers():
    np = pytest.importorskip("numpy")
    data = b"alpha <= 'beta' # gamma\n 12.5e3 $" * 100
    arrays = exprlex.scan_arrays(data)
    kinds, offsets, lengths = (np.asarray(a) for a in (arrays.kinds, arrays.offsets, arrays.lengths))
    assert (kinds.dtype, offsets.dtype, lengths.dtype) == (np.uint8, np.uint64, np.uint32)
    # Two arrays made from one buffer stand at the same address: neither is a copy.
    again = np.frombuffer(arrays.offsets, dtype=np.uint64)
    assert offsets.__array_interface__["data"][0] == again.__array_interface__["data"][0]
    assert not offsets.flags.writeable
    symbols = offsets[kinds == exprlex.Kind.symbol]
    assert symbols[:2].tolist() == [0, 33] and data[int(symbols[1]) :][:5] == b"alpha"
    assert kinds.sum() == sum(t.kind for t in exprlex.scan(data))
