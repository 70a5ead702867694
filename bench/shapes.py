#!/usr/bin/env python3
"""Peak memory of rivo2quildo-cli on inputs of extreme shapes, against the bound
2 x input + 16 MiB: ten million empty lines, ten million one-byte lines, one
line of 1 GiB, 200 MB of two-field lines, 8 million records of distinct unknown
codes, and written in place (/dev/null) 200 MB of records whose codes expand
and 200 MB of ordinary records.
Usage: shapes.py CLI [CLI...] [--dir D] [--only WORD]"""

import argparse
import os
import re
import subprocess

# The shortest record whose level code expands: 22 bytes give 37.
EXPANDING = b";" * 14 + b'"CE1";x\n'
# A record of an ordinary extraction's shape: 16 quoted fields, 210 bytes.
ORDINARY = (b'"0451234K";"Ecole des Tilleuls";"DUPONT";"Marie";"12/03/2015";"F";"1 rue des Lilas";'
            b'"75011";"Paris";"0102030405";"";"";"";"Jean DUPONT";"CE1";"Classe 3"\r\n')

# (title, input file, repeated unit, how many, output: None for a file beside the input)
SHAPES = [
    ("10 million empty lines", "empty.csv", b"\n", 10_000_000, None),
    ("10 million one-byte lines", "onebyte.csv", b"a\n", 10_000_000, None),
    ("one line of 1 GiB", "oneline.csv", b"x", 1 << 30, None),
    ("200 MB of two-field lines", "twofields.csv", b"a;b\n", 50_000_000, None),
    ("8 million distinct unknown codes", "distinct.csv", b"0;;2;;;;;;;;;;;13;%08d;15\n", 8_000_000, None),
    ("200 MB of expanding codes, to a file", "expanding.csv", EXPANDING, 200_000_000 // len(EXPANDING), None),
    ("200 MB of expanding codes, to /dev/null", "expanding.csv", EXPANDING, 200_000_000 // len(EXPANDING),
     "/dev/null"),
    ("200 MB of ordinary records, to /dev/null", "ordinary.csv", ORDINARY, 200_000_000 // len(ORDINARY),
     "/dev/null"),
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
    timing = path + ".time"
    # Two-field lines fail on their first record, by design: what counts is the read.
    subprocess.run(["/usr/bin/time", "-v", "-o", timing, cli, path, out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(timing) as f:
        kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))
    for leftover in (timing, out):
        if leftover != "/dev/null" and os.path.exists(leftover):
            os.remove(leftover)
    return kib


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("cli", nargs="+")
    ap.add_argument("--dir", default="build/bench/shapes")
    ap.add_argument("--only", help="only the shapes whose title holds this word")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    print("| input | size MB | bound MB | " + " | ".join(f"peak MB ({i + 1})" for i in range(len(args.cli))) + " |")
    print("|---|---|---|" + "---|" * len(args.cli))
    for name, leaf, unit, count, output in SHAPES:
        if args.only and args.only not in name:
            continue
        path = os.path.join(args.dir, leaf)
        make(path, unit, count)
        size = os.path.getsize(path)
        bound = 2 * size + 16 * 1024 * 1024
        out = output or os.path.join(args.dir, "out.csv")
        peaks = [peak_kib(cli, path, out) * 1024 for cli in args.cli]
        print(f"| {name} | {size / 1e6:.1f} | {bound / 1e6:.1f} | "
              + " | ".join(f"{p / 1e6:.1f} ({p / size:.2f} x, {'within' if p <= bound else 'OVER'})" for p in peaks)
              + " |")
    for i, cli in enumerate(args.cli):
        print(f"({i + 1}) {cli}")


if __name__ == "__main__":
    main()
