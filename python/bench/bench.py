"""Speed of exprlex from Python beside a re.finditer lexer and PLY, on the
C++ benchmark's corpora.

    /usr/bin/python3 python/bench/bench.py                 # every corpus, 1 MiB each
    /usr/bin/python3 python/bench/bench.py --quick expr    # one run, as CI's smoke run
    taskset -c 3 /usr/bin/python3 python/bench/bench.py    # pinned to one core, as the README's tables

Beside the 1 MiB texts, it times what users mostly lex: the lines of a
corpus, 10 to 200 characters each, one call per line; and every text also in
a non-ASCII form, where a few letters of its strings and comments are
non-ASCII letters (see non_ascii), against the same text as it was. Last come
the costs of one call on an empty and on a 10-character text.
The corpora come from build/bench/bench/make_corpus (cmake --workflow --preset
bench). The C++ scanner column is the library's scanner loop, as a C++
program writes it, compiled into the extension and timed in turn with
scan_arrays; bench_tokenize's scan figure on the same text, run right after,
is the last column. Before anything is timed, every lexer is checked token
for token against exprlex.scan, and the run fails if any differs. Each figure
is the best of --repeat rounds in which each is timed in turn (four times as
many rounds for scan_arrays and the C++ loop)."""

import argparse
import gc
import json
import subprocess
import sys
import tempfile
import time
import tracemalloc
from pathlib import Path

import exprlex

sys.path.insert(0, str(Path(__file__).resolve().parent))
import peers  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
CORPORA = ["expr", "longsym", "strings", "comments", "numbers", "blanks", "late_error"]


def make_corpus(tool, name, mib):
    return subprocess.run([str(tool), name, str(mib)], check=True, capture_output=True).stdout


# The letters that replace ASCII letters in the non-ASCII form: two, three
# and four bytes of UTF-8.
LETTERS = "éüßçñøжλ字𝑥"


def non_ascii(data, every=8):
    """The str of an ASCII text with every eighth letter of its strings and
    comments (the letters between tokens) made a non-ASCII letter."""
    arrays = exprlex.scan_arrays(data)
    inside = bytearray(len(data))
    last = 0
    for kind, offset, length in zip(arrays.kinds, arrays.offsets, arrays.lengths):
        inside[last:offset] = b"\1" * (offset - last)  # blanks and comments
        if kind == exprlex.Kind.string and length >= 2:
            inside[offset + 1 : offset + length - 1] = b"\1" * (length - 2)
        last = offset + length
    inside[last:] = b"\1" * (len(data) - last)
    out = []
    n = 0
    for i, c in enumerate(data.decode("ascii")):
        if inside[i] and c.isalpha() and data[i - 1 : i] != b"\\":
            n += 1
            if n % every == 0:
                out.append(LETTERS[(n // every) % len(LETTERS)])
                continue
        out.append(c)
    return "".join(out)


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
    }
    if text.isascii():
        got["scan of bytes"] = [(t.kind.value, t.text.decode(), t.offset) for t in exprlex.scan(data)]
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
    offsets = [t.offset for t in exprlex.scan(text)][:stop]
    if owned != [(t.kind, t.text.encode(), b) for t, b in zip(tokens, (o for _, _, o in owned))] \
            or [t.offset for t in tokens] != offsets or ok == any(t.is_failure for t in scanned):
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


def lines_rates(lines, repeat):
    """Seconds of one call per line, over all the lines, for each lexer."""
    datas = [line.encode() for line in lines]
    return best_in_turn(repeat, {
        "re": lambda: [loop(peers.re_lexer(line)) for line in lines],
        "scan": lambda: [loop(exprlex.scan(line)) for line in lines],
        "scan of bytes": lambda: [loop(exprlex.scan(data)) for data in datas],
        "tokenize": lambda: [exprlex.tokenize(line) for line in lines],
        "scan_arrays": lambda: [exprlex.scan_arrays(data) for data in datas],
    })


def per_call(repeat):
    """ns of one call on an empty and a 10-character text, and the bytes a kept
    scan_arrays result of the 10 characters holds beyond its arrays."""
    ten = b"a + b * 31"
    calls = 20000

    def calling(f, text):
        def run():
            for _ in range(calls):
                f(text)
        return run

    kept = []
    runs = {
        'tokenize("")': calling(exprlex.tokenize, ""),
        're of ""': calling(lambda t: loop(peers.re_lexer(t)), ""),
        'scan("") iterated': calling(lambda t: loop(exprlex.scan(t)), ""),
        "scan_arrays(10 bytes), dropped": calling(exprlex.scan_arrays, ten),
        "scan_arrays(10 bytes), kept": calling(lambda t: kept.append(exprlex.scan_arrays(t)), ten),
        "tokenize(10 characters)": calling(exprlex.tokenize, ten.decode()),
        "re of 10 characters": calling(lambda t: loop(peers.re_lexer(t)), ten.decode()),
    }
    seconds = best_in_turn(repeat, runs)
    ns = {k: v / calls * 1e9 for k, v in seconds.items()}
    del kept[:]
    gc.collect()
    tracemalloc.start()
    before = tracemalloc.get_traced_memory()[0]
    kept = [exprlex.scan_arrays(ten) for _ in range(calls)]
    grown = (tracemalloc.get_traced_memory()[0] - before - sys.getsizeof(kept)) / calls
    tracemalloc.stop()
    payload = len(kept[0]) * (1 + 8 + 4)
    return ns, grown, payload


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
    forms = []
    shorts = []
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
        # The non-ASCII form beside the same text made ASCII.
        wide = non_ascii(data)
        wide_data = wide.encode()
        check(name + " (non-ASCII)", wide, wide_data)
        wide_seconds = best_in_turn(repeat, {
            "scan": lambda: loop(exprlex.scan(text)),
            "scan (non-ASCII)": lambda: loop(exprlex.scan(wide)),
            "scan of bytes (non-ASCII)": lambda: loop(exprlex.scan(wide_data)),
            "tokenize": lambda: exprlex.tokenize(text),
            "tokenize (non-ASCII)": lambda: exprlex.tokenize(wide),
            "scan_arrays": lambda: exprlex.scan_arrays(data),
            "scan_arrays (non-ASCII)": lambda: exprlex.scan_arrays(wide_data),
        })
        forms.append((name, len(wide_data) - len(data), wide_seconds))
        if name in ("expr", "comments"):
            # The same lines in both forms: those of 10 to 200 characters in the ASCII one.
            chosen = [10 <= len(line) <= 200 for line in text.split("\n")]
            for form, source in (("ASCII", text), ("non-ASCII", wide)):
                lines = [line for line, keep in zip(source.split("\n"), chosen) if keep]
                for line in lines:
                    check(f"a line of {name}", line, line.encode())
                shorts.append((name, form, lines, lines_rates(lines, repeat)))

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

    print("\nNon-ASCII: time of the non-ASCII form ÷ time of the same text made ASCII (1.00 is the same "
          "speed), and the speed of bytes ÷ that of the str, of the non-ASCII form (above 1.00: the bytes are faster)\n")
    print("| corpus | bytes added | scan | tokenize | scan_arrays | scan speed: bytes ÷ str |")
    print("|---|---|---|---|---|---|")
    for name, added, s in forms:
        print(f"| `{name}` | {added} | {s['scan (non-ASCII)'] / s['scan']:.2f} "
              f"| {s['tokenize (non-ASCII)'] / s['tokenize']:.2f} "
              f"| {s['scan_arrays (non-ASCII)'] / s['scan_arrays']:.2f} "
              f"| {s['scan (non-ASCII)'] / s['scan of bytes (non-ASCII)']:.2f} |")

    if shorts:
        print("\nShort texts: every line of 10 to 200 characters, one call each; ns per call, and "
              "speed ÷ re\n")
        print("| lines | texts | mean length | re | scan | scan (bytes) | tokenize | scan_arrays "
              "| scan ÷ re | tokenize ÷ re |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for name, form, lines, s in shorts:
            ns = {k: v / len(lines) * 1e9 for k, v in s.items()}
            mean = sum(map(len, lines)) / len(lines)
            print(f"| `{name}`, {form} | {len(lines)} | {mean:.0f} | {ns['re']:.0f} | {ns['scan']:.0f} "
                  f"| {ns['scan of bytes']:.0f} | {ns['tokenize']:.0f} | {ns['scan_arrays']:.0f} "
                  f"| {s['re'] / s['scan']:.1f} | {s['re'] / s['tokenize']:.1f} |")

    ns, grown, payload = per_call(repeat)
    print("\nOne call, ns\n")
    print("| call | ns |")
    print("|---|---|")
    for k, v in ns.items():
        print(f"| `{k}` | {v:.0f} |")
    print(f"\nA kept scan_arrays result of 10 bytes: {grown:.0f} bytes of memory each, "
          f"{payload} of them its arrays")


if __name__ == "__main__":
    main()
