"""Two threads lexing one large text each, against the same two calls made in
turn by one thread: whether threads scan in parallel.

    taskset -c 2,3 /usr/bin/python3 python/bench/threads.py [--mib 50] [corpus ...]

Pin it to two cores, as the README's figures were. Each figure is the best of
--repeat rounds, the two ways timed in turn within each round; the ratio is
the time in turn ÷ the time with threads (2.00 would be twice as fast; below
1.00, threads are slower)."""

import argparse
import gc
import subprocess
import threading
import time
from pathlib import Path

import exprlex

REPO = Path(__file__).resolve().parents[2]


def drain(tokens):
    for _ in tokens:
        pass


CALLS = {
    "scan": lambda text, data: drain(exprlex.scan(text)),
    "tokenize": lambda text, data: exprlex.tokenize(text),
    "scan_arrays": lambda text, data: exprlex.scan_arrays(data),
}


def in_turn(call, text, data):
    call(text, data)
    gc.collect()
    call(text, data)


def in_threads(call, text, data):
    threads = [threading.Thread(target=call, args=(text, data)) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("corpora", nargs="*", default=["expr", "comments"])
    parser.add_argument("--mib", type=int, default=50)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--make-corpus", type=Path, default=REPO / "build" / "bench" / "bench" / "make_corpus")
    args = parser.parse_args()
    print(f"{args.mib} MiB per text, best of {args.repeat}; seconds for two calls\n")
    print("| corpus | call | in turn | two threads | in turn ÷ threads |")
    print("|---|---|---|---|---|")
    for corpus in args.corpora:
        data = subprocess.run([str(args.make_corpus), corpus, str(args.mib)], check=True,
                              capture_output=True).stdout
        text = data.decode("ascii")
        for name, call in CALLS.items():
            best = {"turn": float("inf"), "threads": float("inf")}
            for _ in range(args.repeat):
                for way, run in (("turn", in_turn), ("threads", in_threads)):
                    gc.collect()
                    start = time.perf_counter()
                    run(call, text, data)
                    best[way] = min(best[way], time.perf_counter() - start)
            print(f"| `{corpus}` | `{name}` | {best['turn']:.2f} | {best['threads']:.2f} "
                  f"| {best['turn'] / best['threads']:.2f} |", flush=True)


if __name__ == "__main__":
    main()
