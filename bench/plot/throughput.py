#!/usr/bin/env python3
"""Draws the throughput of each contender per corpus as grouped bars in an SVG.

Reads the JSON that bench_tokenize writes with --benchmark_format=json (or
--benchmark_out=FILE --benchmark_out_format=json), keeps one corpus size, and
hands gnuplot a data file. Uses only the standard library; needs gnuplot
(Debian: gnuplot-nox).

    build/bench/bench/bench_tokenize --benchmark_filter='/1048576$' \\
        --benchmark_out=run.json --benchmark_out_format=json
    python3 bench/plot/throughput.py run.json -o throughput.svg
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Bar order and legend names of the benchmarks the chart knows.
# Each lexer stands beside its re2c peer, and the token list's builders beside their floor.
CONTENDERS = [
    ("tokenize", "tokenizer"),
    ("re2c_owned", "re2c owned"),
    ("build_floor", "build floor"),
    ("scan", "scanner"),
    ("re2c_view", "re2c view"),
    ("read_floor", "read floor"),
]


def fastest_rates(benchmarks, size):
    """Bytes per second by (contender, corpus) at the size, fastest run of each.

    Single runs are used when the JSON has them; a run with only aggregates
    gives its medians.
    """
    singles = [b for b in benchmarks if b.get("run_type", "iteration") == "iteration"]
    runs = singles or [b for b in benchmarks if b.get("aggregate_name") == "median"]
    rates = {}
    corpora = []
    for b in runs:
        parts = b.get("run_name", b["name"]).split("/")
        if len(parts) != 3 or parts[2] != str(size) or "bytes_per_second" not in b:
            continue
        contender, corpus = parts[0], parts[1]
        if corpus not in corpora:
            corpora.append(corpus)
        key = (contender, corpus)
        rates[key] = max(rates.get(key, 0.0), float(b["bytes_per_second"]))
    return rates, corpora


def size_label(size):
    for unit, scale in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if size >= scale and size % scale == 0:
            return f"{size // scale} {unit}"
    return f"{size} bytes"


def gnuplot_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", help="benchmark output in JSON, or - for standard input")
    parser.add_argument("-o", "--output", default="throughput.svg", help="the SVG to write")
    parser.add_argument("--size", type=int, default=1 << 20,
                        help="corpus size in bytes to draw (default 1048576)")
    parser.add_argument("--linear", action="store_true",
                        help="a linear MB/s axis instead of a logarithmic one")
    args = parser.parse_args()

    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        sys.exit("gnuplot not found (Debian: apt-get install gnuplot-nox)")
    with (sys.stdin if args.json == "-" else open(args.json, encoding="utf-8")) as f:
        run = json.load(f)

    rates, corpora = fastest_rates(run.get("benchmarks", []), args.size)
    present = [(key, label) for key, label in CONTENDERS
               if any((key, corpus) in rates for corpus in corpora)]
    if not present:
        sys.exit(f"no throughput at size {args.size} in {args.json}")

    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "throughput.dat")
        with open(data, "w", encoding="utf-8") as out:
            out.write("corpus " + " ".join(gnuplot_string(label) for _, label in present) + "\n")
            for corpus in corpora:
                cells = [f"{rates[(key, corpus)] / 1e6:.1f}" if (key, corpus) in rates else "NaN"
                         for key, _ in present]
                out.write(gnuplot_string(corpus) + " " + " ".join(cells) + "\n")

        count = len(present)
        top = max(rates.values()) / 1e6
        context = run.get("context", {})
        note = "fastest run of each, all from one run"
        if context.get("date"):
            note += ", " + context["date"][:10]
        script = "\n".join([
            'set terminal svg size 1100,560 dynamic enhanced font "sans,13" background "white"',
            "set output " + gnuplot_string(os.path.abspath(args.output)),
            "set title " + gnuplot_string(f"Throughput per corpus at {size_label(args.size)}"
                                          f" (MB/s, higher is better)\n{{/*0.8 {note}}}"),
            "set style data histograms",
            "set key autotitle columnheader",
            "set style histogram clustered gap 1",
            "set style fill solid 0.9 border -1",
            "set boxwidth 0.95",
            "set key outside right top vertical noreverse Left",
            "set grid ytics mytics",
            "set ylabel " + gnuplot_string("MB/s" if args.linear else "MB/s (logarithmic)"),
            "set xtics nomirror scale 0 noenhanced",
            "set ytics nomirror",
            "unset logscale y" if args.linear else "set logscale y 10",
            # Headroom above the tallest bar for its label.
            f"set yrange [0:{top * 1.15:.0f}]" if args.linear else f"set yrange [10:{top * 2:.0f}]",
            "set format y '%.0f'",
            # The value above each bar; bar j of n in a group stands 1/(n+1) apart.
            f"n = {count}",
            "offset(j) = (j - (n - 1) / 2.0) / (n + 1.0)",
            "plot for [i=2:n+1] " + gnuplot_string(data)
            + " using i:xtic(1) title columnheader(i) noenhanced, \\",
            "     for [i=2:n+1] " + gnuplot_string(data)
            + " using ($0 + offset(i - 2)):(column(i)):(sprintf('%.0f', column(i)))"
            + " with labels rotate by 90 left offset 0,0.4 font 'sans,9' notitle",
            "",
        ])
        subprocess.run([gnuplot], input=script, text=True, check=True)
    print(f"wrote {args.output}: {len(corpora)} corpora, {count} contenders at {args.size} bytes")


if __name__ == "__main__":
    main()
