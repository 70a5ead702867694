#!/usr/bin/env python3
"""Peak memory of rivo2quildo-cli on inputs of extreme shapes, against the bound
2 x input + 16 MiB: ten million empty lines, ten million one-byte lines, one
line of 1 GiB, 200 MB of two-field lines, 8 million records of distinct unknown
codes. Usage: shapes.py CLI [CLI...] [--dir D]"""

import argparse
import os
import re
import subprocess

SHAPES = [
    ("10 million empty lines", "empty.csv", b"\n", 10_000_000),
    ("10 million one-byte lines", "onebyte.csv", b"a\n", 10_000_000),
    ("one line of 1 GiB", "oneline.csv", b"x", 1 << 30),
    ("200 MB of two-field lines", "twofields.csv", b"a;b\n", 50_000_000),
    ("8 million distinct unknown codes", "distinct.csv", b"0;;2;;;;;;;;;;;13;%08d;15\n", 8_000_000),
]


def make(path, unit, count):
    if os.path.exists(path) and os.path.getsize(path) == len(unit % 0 if b"%" in unit else unit) * count:
        return
    if b"%" in unit:  # one line per number, each distinct
        with open(path, "wb") as f:
            for start in range(0, count, 1 << 16):
                f.write(b"".join(unit % i for i in range(start, min(count, start + (1 << 16)))))
        return
    block = unit * (1 << 20)
    with open(path, "wb") as f:
        left = count
        while left > 0:
            n = min(left, 1 << 20)
            f.write(block if n == 1 << 20 else unit * n)
            left -= n


def peak_kib(cli, path, out):
    timing = out + ".time"
    subprocess.run(["/usr/bin/time", "-v", "-o", timing, cli, path, out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(timing) as f:
        kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))
    for leftover in (timing, out):
        if os.path.exists(leftover):
            os.remove(leftover)
    return kib


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("cli", nargs="+")
    ap.add_argument("--dir", default="build/bench/shapes")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    print("| input | size MB | bound MB | " + " | ".join(f"peak MB ({i + 1})" for i in range(len(args.cli))) + " |")
    print("|---|---|---|" + "---|" * len(args.cli))
    for name, leaf, unit, count in SHAPES:
        path = os.path.join(args.dir, leaf)
        make(path, unit, count)
        size = os.path.getsize(path)
        bound = 2 * size + 16 * 1024 * 1024
        peaks = [peak_kib(cli, path, os.path.join(args.dir, "out.csv")) * 1024 for cli in args.cli]
        print(f"| {name} | {size / 1e6:.1f} | {bound / 1e6:.1f} | "
              + " | ".join(f"{p / 1e6:.1f} ({p / size:.2f} x, {'within' if p <= bound else 'OVER'})" for p in peaks)
              + " |")
    for i, cli in enumerate(args.cli):
        print(f"({i + 1}) {cli}")


if __name__ == "__main__":
    main()
