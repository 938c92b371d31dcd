#!/usr/bin/env python3
"""Runs two bench_game programs in turn and prints the medians of their phase tables side by side.

    bench/game/paired_runs.py BEFORE AFTER [--runs N] [-- bench_game arguments]

BEFORE and AFTER are bench_game binaries (say main's and a branch's Release build). Each run gives one
figure per row and column; the machine is shared, so the programs alternate and the medians are compared.
"""

import argparse
import statistics
import subprocess
import sys

COLUMNS = ["p50 ms", "p99 ms", "max ms", "p99 np", "max np", "ours/frm", "driver/frm", "bytes/frm", "alloc'ing"]
SHOWN = ["p50 ms", "p99 ms", "p99 np", "max np", "alloc'ing"]


def table(output):
    """The phase rows of one bench_game report: name -> {column: value}."""
    rows = {}
    lines = output.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith("phase "))
    except StopIteration:
        raise SystemExit("paired_runs: no phase table in the output:\n" + output)
    for line in lines[start + 1:]:
        if not line.strip() or line.startswith("peak resident"):
            break
        fields = line.split()
        values = fields[-(len(COLUMNS) + 1):]  # frames, then the columns
        name = " ".join(fields[: len(fields) - len(values)])
        try:
            numbers = [float(v) for v in values]
        except ValueError:
            continue
        # A level played twice (the list repeats) keeps its first row.
        rows.setdefault(name, dict(zip(["frames"] + COLUMNS, numbers)))
    return rows


def run(binary, args):
    done = subprocess.run([binary] + args, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"paired_runs: {binary} failed with status {done.returncode}:\n{done.stderr}")
    return table(done.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=5)
    argv = sys.argv[1:]
    extra = argv[argv.index("--") + 1:] if "--" in argv else []
    options = parser.parse_args(argv[: argv.index("--")] if "--" in argv else argv)
    results = {"before": [], "after": []}
    for n in range(options.runs):
        for side, binary in (("before", options.before), ("after", options.after)):
            results[side].append(run(binary, extra))
        print(f"run {n + 1} of {options.runs} done", file=sys.stderr)

    def median(side, row, column):
        values = [r[row][column] for r in results[side] if row in r]
        return statistics.median(values) if values else None

    names = list(results["after"][0].keys())
    for name in results["before"][0]:
        if name not in names:
            names.append(name)
    print(f"medians of {options.runs} paired runs, before -> after")
    print("| phase | " + " | ".join(SHOWN) + " |")
    print("|---|" + "---|" * len(SHOWN))
    for name in names:
        cells = []
        for column in SHOWN:
            a, b = median("before", name, column), median("after", name, column)
            form = "{:.0f}" if column == "alloc'ing" else "{:.3f}"
            cells.append(" -> ".join("-" if v is None else form.format(v) for v in (a, b)))
        print(f"| {name} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
