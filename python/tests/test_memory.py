"""Many calls leave no memory behind: Python objects (tracemalloc) and the
extension's own allocations (the resident size)."""

import gc
import os
import tracemalloc

import pytest

import exprlex
from exprlex import Kind, Token

PIECE = "total := price * 1.2e1 + 'fé\\'e' # ç\n count <> 3 $ é 1..2 "
TEXT = PIECE * 100
DATA = TEXT.encode()


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def one_round():
    for text in (TEXT, DATA, bytearray(DATA), memoryview(DATA)):
        for t in exprlex.scan(text):
            t.value
        tokens, ok = exprlex.tokenize(text)
        repr(tokens[-1])
    arrays = exprlex.scan_arrays(DATA)
    memoryview(arrays.offsets).tolist()
    # An iterator dropped half-way, and one whose buffer export was refused.
    it = exprlex.scan(bytearray(DATA))
    next(it)
    del it
    grow = bytearray(DATA)
    it = exprlex.scan(grow)
    next(it)
    try:
        grow.extend(b"x")
    except BufferError:
        pass
    del it
    for bad in (None, [1], 3):
        for f in (exprlex.scan, exprlex.tokenize, exprlex.scan_arrays, exprlex.unescape):
            try:
                f(bad)
            except TypeError:
                pass
    try:
        exprlex.scan("\ud800")
    except UnicodeEncodeError:
        pass
    index = exprlex.LineIndex(TEXT)
    index.locate(len(TEXT) // 2)
    index.line(3)
    exprlex.unescape("a\\'b é")
    Token(Kind.string, "a\\'b", 0, 6, True).value
    exprlex.kind_name(Kind.symbol)


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs /proc")
def test_no_growth_over_many_calls():
    for _ in range(20):
        one_round()
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        resident = resident_bytes()
        for _ in range(200):
            one_round()
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    # Each round makes about 6,000 tokens; a leaked token or text per
    # token, or a scanner or copy of the text per call, shows far beyond these.
    assert grown < 64 * 1024
    assert resident_bytes() - resident < 16 * 1024 * 1024
