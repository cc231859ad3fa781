#!/usr/bin/env python3
"""Checks that exprlex-dump lists a large text in constant memory beyond it.

Usage: check_dump_memory.py EXPRLEX_DUMP MAKE_CORPUS [MIB]

Writes an expr corpus of MIB mebibytes (default 96) to a scratch file, lists
it with exprlex-dump in each mode with its output thrown away, and fails when
a run's peak resident memory exceeds the text's size plus 32 MiB.
"""
import os
import subprocess
import sys
import tempfile

ALLOWANCE = 32 << 20


def peak_rss(argv):
    """Runs argv with its output discarded; returns (exit status, peak bytes)."""
    with open(os.devnull, "wb") as devnull:
        child = subprocess.Popen(argv, stdout=devnull, stderr=devnull)
        _, status, usage = os.wait4(child.pid, 0)
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    dump, make_corpus = sys.argv[1], sys.argv[2]
    mib = sys.argv[3] if len(sys.argv) == 4 else "96"
    with tempfile.TemporaryDirectory() as scratch:
        text = os.path.join(scratch, "expr.ex")
        with open(text, "wb") as out:
            subprocess.run([make_corpus, "expr", mib], stdout=out, check=True)
        size = os.path.getsize(text)
        failed = False
        for flags in ([], ["--json"], ["-k"], ["-k", "--json"]):
            status, peak = peak_rss([dump] + flags + [text])
            ok = status == 0 and peak <= size + ALLOWANCE
            failed |= not ok
            print(f"exprlex-dump {' '.join(flags + ['TEXT']):18} status {status}, "
                  f"peak {peak / 2**20:.1f} MiB for a text of {size / 2**20:.1f} MiB"
                  f"{'' if ok else '  <-- over the allowance of 32 MiB beyond the text'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
