"""Threads scanning shared texts at once agree with one thread, and the GIL
is let go while a large text is scanned."""

import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from helpers import fields

import exprlex

PIECE = "total := price * 1.2e1 + 'fé\\'e' # ç\n count <> 3 $ é "
TEXT = PIECE * 3000
DATA = TEXT.encode()
# With no error, so that tokenize goes through the whole text.
CLEAN = TEXT.replace("$", "").replace(" é ", " ")


def work(i):
    kind = i % 4
    if kind == 0:
        return fields(exprlex.scan(TEXT))
    if kind == 1:
        return fields(exprlex.scan(DATA))
    if kind == 2:
        tokens, ok = exprlex.tokenize(CLEAN)
        return fields(tokens), ok
    a = exprlex.scan_arrays(DATA)
    return a.kinds.tolist(), a.offsets.tolist(), a.lengths.tolist()


def test_threads_agree_with_one_thread():
    want = [work(i) for i in range(4)]
    with ThreadPoolExecutor(max_workers=8) as pool:
        got = list(pool.map(work, range(32)))
    assert all(g == want[i % 4] for i, g in enumerate(got))


def test_one_iterator_shared_by_threads_hands_out_each_token_once():
    it = exprlex.scan(DATA * 4)
    seen, errors = [], []

    def drain():
        while True:
            try:
                t = next(it)
            except StopIteration:
                return
            except ValueError as e:
                # Another thread is scanning the next chunk right now.
                errors.append(str(e))
                continue
            seen.append(t.offset)

    threads = [threading.Thread(target=drain) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(seen) == [t.offset for t in exprlex.scan(DATA * 4)]
    assert set(errors) <= {"scan iterator already executing"}


def runs_another_thread(call):
    """Whether another thread runs while call() runs. With a switch interval
    far longer than the test, the interpreter never takes the GIL from this
    thread: the other thread runs only when call lets the GIL go."""
    state = {"calling": False, "seen": False, "stop": False}

    def watch():
        while not state["stop"]:
            if state["calling"]:
                state["seen"] = True
            time.sleep(0.0001)

    old = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    watcher = threading.Thread(target=watch)
    watcher.start()
    # Let the watcher reach its loop, where it sleeps and waits for the GIL.
    time.sleep(0.01)
    try:
        state["calling"] = True
        call()
        state["calling"] = False
    finally:
        state["stop"] = True
        sys.setswitchinterval(old)
        watcher.join()
    return state["seen"]


def test_the_gil_is_released_while_a_large_text_is_scanned():
    big = DATA * 40

    def iterate(text):
        for _ in exprlex.scan(text):
            pass

    assert runs_another_thread(lambda: exprlex.scan_arrays(big))
    assert runs_another_thread(lambda: iterate(big))
    clean = CLEAN * 40
    assert exprlex.tokenize(clean)[1]
    assert runs_another_thread(lambda: exprlex.tokenize(clean))
    # A small text is scanned without letting the GIL go.
    assert not runs_another_thread(lambda: [exprlex.scan_arrays(b"a + b") for _ in range(1000)])
