#!/usr/bin/env python3
"""The big file hot: in each series every program runs RUNS times back to
back (its memory and the page cache as its own runs left them), its fastest
kept, the programs' order turned from one series to the next; the ratio of
each converter's fastest to the limit on huge pages' fastest, series by
series. Uses bench/e2e.py's extraction (run bench/run-e2e.sh --check-only
first).
  python3 bench/hot.py [--size 200M] [--runs 5] [--series 3] [--compare CLI]..."""

import argparse
import os
import subprocess
import sys
import time

ap = argparse.ArgumentParser()
ap.add_argument("--build", default="build/bench")
ap.add_argument("--size", default="200M")
ap.add_argument("--runs", type=int, default=5)
ap.add_argument("--series", type=int, default=3)
ap.add_argument("--compare", action="append", default=[], help="another build of rivo2quildo-cli, repeatable")
args = ap.parse_args()

build = os.path.abspath(args.build)
data = os.path.join(build, "e2e", f"extraction-{args.size}.csv")
if not os.path.exists(data):
    sys.exit(f"hot: no {data}: run bench/run-e2e.sh --size {args.size} --check-only first")
out = os.path.join(build, "e2e", "hot.out")
cli = os.path.join(build, "cli", "rivo2quildo-cli")
subprocess.run([cli, data, out], stderr=subprocess.DEVNULL, check=True)
out_size = os.path.getsize(out)
limit = "limit, huge pages"
programs = {"rivo2quildo-cli": [cli, data, out],
            **{f"compared {i + 1} ({p})": [os.path.abspath(p), data, out] for i, p in enumerate(args.compare)},
            limit: [os.path.join(build, "bench", "readwrite"), "--fsync", "--huge", "--size", str(out_size), data, out]}

names = list(programs)
for series in range(args.series):
    order = names[series % len(names):] + names[:series % len(names)]
    fastest = {}
    for name in order:
        walls = []
        for _ in range(args.runs):
            os.sync()
            start = time.perf_counter()
            subprocess.run(programs[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            walls.append(time.perf_counter() - start)
        fastest[name] = min(walls)
    print(f"series {series + 1} ({time.strftime('%H:%M', time.gmtime())} UTC, load {os.getloadavg()[0]:.1f}): " +
          ", ".join(f"{n} {fastest[n] * 1e3:.1f} ms" + ("" if n == limit else f" ({fastest[n] / fastest[limit]:.2f}x)")
                    for n in names), flush=True)
