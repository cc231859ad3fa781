"""Speed of exprlex from Python beside a re.finditer lexer and PLY, on the
C++ benchmark's corpora.

    /usr/bin/python3 python/bench/bench.py                 # every corpus, 1 MiB each
    /usr/bin/python3 python/bench/bench.py --quick expr    # one run, as CI's smoke run

The corpora come from build/bench/bench/make_corpus (cmake --workflow --preset
bench). The C++ scanner column is the library's scanner loop, as a C++
program writes it, compiled into the extension and timed in turn with
scan_arrays; bench_tokenize's scan figure on the same text, run right after,
is the last column. Before anything is timed, every lexer is checked token
for token against exprlex.scan, and the run fails if any differs. Each figure
is the best of --repeat rounds in which each is timed in turn (four times as
many rounds for scan_arrays and the C++ loop)."""

import argparse
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import exprlex

sys.path.insert(0, str(Path(__file__).resolve().parent))
import peers  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
CORPORA = ["expr", "longsym", "strings", "comments", "numbers", "blanks", "late_error"]


def make_corpus(tool, name, mib):
    return subprocess.run([str(tool), name, str(mib)], check=True, capture_output=True).stdout


def code_of(name, cache={}):
    if name not in cache:
        cache[name] = exprlex.Kind.named(name).value
    return cache[name]


def check(name, text, data):
    """Every lexer gives the same tokens as exprlex.scan; tokenize is its list
    up to the first failure; scan_arrays its spans."""
    want = [(t.kind.value, t.text, t.offset) for t in exprlex.scan(text)]
    lexer = peers.ply_lexer()
    lexer.input(text)
    got = {
        "re": [(code_of(k), v, o) for k, v, o in peers.re_lexer(text)],
        "PLY": [(code_of(peers.ply_kind(t)), t.value, t.lexpos) for t in lexer],
        "scan of bytes": [(t.kind.value, t.text.decode(), t.offset) for t in exprlex.scan(data)],
    }
    for lexer_name, tokens in got.items():
        if tokens != want:
            at = next((i for i, (a, b) in enumerate(zip(tokens, want)) if a != b), min(len(tokens), len(want)))
            sys.exit(f"{name}: {lexer_name} differs from exprlex.scan at token {at}: "
                     f"{tokens[at:at + 3]} against {want[at:at + 3]}")
    scanned = list(exprlex.scan(data))
    tokens, ok = exprlex.tokenize(text)
    stop = next((i + 1 for i, t in enumerate(scanned) if t.is_failure), len(scanned))
    owned = [(t.kind, t.value, t.offset) for t in scanned[:stop]]
    if owned and owned[-1][0] == exprlex.Kind.error and scanned[stop - 1].end == len(data):
        # The tokenizer completes an error at the last character with a NUL.
        owned[-1] = (owned[-1][0], owned[-1][1] + b"\0", owned[-1][2])
    if owned != [(t.kind, t.text.encode(), t.offset) for t in tokens] or ok == any(t.is_failure for t in scanned):
        sys.exit(f"{name}: tokenize differs from scan")
    arrays = exprlex.scan_arrays(data)
    if list(zip(arrays.kinds, arrays.offsets, arrays.lengths)) != [(t.kind, t.offset, t.end - t.offset) for t in scanned]:
        sys.exit(f"{name}: scan_arrays differs from scan")
    if exprlex._exprlex._count_tokens(data)[0] != len(scanned):
        sys.exit(f"{name}: the C++ loop counts another number of tokens")
    return len(want)


def best_in_turn(repeat, runs):
    """The best time of each run, the runs timed in turn, round after round,
    so that a busy spell of the machine falls on all of them alike."""
    times = {name: [] for name in runs}
    for _ in range(repeat):
        for name, run in runs.items():
            start = time.perf_counter()
            run()
            times[name].append(time.perf_counter() - start)
    return {name: min(t) for name, t in times.items()}


def loop(tokens):
    """A Python loop over a lexer's tokens, the same for every lexer."""
    n = 0
    for _ in tokens:
        n += 1
    return n


def ply_run(lexer, text):
    lexer.input(text)
    return loop(lexer)


def cpp_scanner(tool, names):
    """bytes/s of the C++ scanner (bench_tokenize's scan) on the same 1 MiB texts."""
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "run.json"
        pattern = "^scan/(" + "|".join(names) + ")/1048576$"
        subprocess.run([str(tool), f"--benchmark_filter={pattern}", "--benchmark_min_time=0.3",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, capture_output=True)
        run = json.loads(out.read_text())
    return {b["name"].split("/")[1]: b["bytes_per_second"] for b in run["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("corpora", nargs="*", default=CORPORA, help="corpora to run (default: all)")
    parser.add_argument("--build", type=Path, default=REPO / "build" / "bench" / "bench",
                        help="folder of make_corpus and bench_tokenize")
    parser.add_argument("--mib", type=int, default=1, help="corpus size in MiB (the C++ column needs 1)")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="one run of each, no C++ column")
    args = parser.parse_args()
    repeat = 1 if args.quick else args.repeat

    rows = []
    cpp = {}
    bench_tool = args.build / "bench_tokenize"
    for name in args.corpora:
        data = make_corpus(args.build / "make_corpus", name, args.mib)
        text = data.decode("ascii")
        count = check(name, text, data)
        lexer = peers.ply_lexer()
        seconds = best_in_turn(repeat, {
            "PLY": lambda: ply_run(lexer, text),
            "re": lambda: loop(peers.re_lexer(text)),
            "scan": lambda: loop(exprlex.scan(text)),
            "scan of bytes": lambda: loop(exprlex.scan(data)),
            "tokenize": lambda: exprlex.tokenize(text),
        })
        seconds.update(best_in_turn(repeat * 4, {
            "scan_arrays": lambda: exprlex.scan_arrays(data),
            "C++": lambda: exprlex._exprlex._count_tokens(data),
        }))
        # The C++ scanner on the same text right after, so that both see the
        # machine alike.
        if not args.quick and args.mib == 1 and bench_tool.exists():
            cpp.update(cpp_scanner(bench_tool, [name]))
        rows.append((name, len(data), count, seconds))

    print(f"Python {sys.version.split()[0]}, exprlex {exprlex.__version__}; "
          f"million tokens per second, and scan_arrays in MB/s; best of {repeat}\n")
    print("| corpus | tokens | PLY | re | scan | scan (bytes) | tokenize | scan ÷ PLY | scan ÷ re "
          "| scan_arrays MB/s | C++ scanner MB/s | scan_arrays ÷ C++ | bench_tokenize scan MB/s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, size, count, s in rows:
        rate = {k: count / v / 1e6 for k, v in s.items()}
        mbs = {k: size / v / 1e6 for k, v in s.items()}
        binary = f"{cpp[name] / 1e6:.0f}" if name in cpp else "-"
        print(f"| `{name}` | {count} | {rate['PLY']:.2f} | {rate['re']:.2f} | {rate['scan']:.1f} "
              f"| {rate['scan of bytes']:.1f} | {rate['tokenize']:.1f} | {rate['scan'] / rate['PLY']:.1f} "
              f"| {rate['scan'] / rate['re']:.1f} | {mbs['scan_arrays']:.0f} | {mbs['C++']:.0f} "
              f"| {mbs['scan_arrays'] / mbs['C++']:.2f} | {binary} |")


if __name__ == "__main__":
    main()
