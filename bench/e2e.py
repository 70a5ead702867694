#!/usr/bin/env python3
"""End-to-end benchmark: rivo2quildo-cli (and earlier builds, --compare) against
cat, the job's limit (read the whole input, write the output's size through a
temporary, fsync, rename), read-whole-and-write-back references, mawk and gawk
on one synthetic extraction. Each program is started right after a mawk run,
as a user meets it (no memory warmed first); the converter also runs after
its memory was warmed, and after 3 s idle, for information. Started by
run-e2e.sh."""

import argparse
import datetime
import filecmp
import os
import platform
import random
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = "limit: read whole, write output's size, tmp+fsync+rename"
LIMIT_HUGE = "the limit, its block on huge pages"
WARMED = "rivo2quildo-cli, memory warmed before (information)"


def compare_name(index, path):
    return f"rivo2quildo-cli, build compared {index + 1} ({os.path.basename(path)})"


def parse_size(text):
    units = {"k": 1e3, "M": 1e6, "G": 1e9}
    if text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "?"


def filesystem_of(path):
    out = subprocess.run(["df", "-T", path], capture_output=True, text=True).stdout.splitlines()
    return out[-1].split()[1] if len(out) > 1 else "?"


def first_difference(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        for number, (la, lb) in enumerate(zip(fa, fb), 1):
            if la != lb:
                return f"line {number}: {la[:120]!r} != {lb[:120]!r}"
    return "one file is a prefix of the other"


class Tool:
    def __init__(self, name, argv, to_stdout=False, env=None, before="mawk"):
        self.name, self.argv, self.to_stdout, self.env = name, argv, to_stdout, env
        # What runs just before: "mawk" (a run of mawk, as a user's day has
        # other programs), "warm" (warm_memory) or "idle" (3 s of nothing).
        self.before = before
        self.walls, self.rss_kb = [], []

    def run(self, output, timing_file):
        for leftover in (output,):
            if os.path.exists(leftover):
                os.remove(leftover)
        os.sync()  # the previous run's dirty pages must not be written back during this one
        if self.before == "idle":
            time.sleep(IDLE_SECONDS)
        elif self.before == "warm":
            subprocess.run([WARM[0], str(WARM[1])], check=True)
        else:
            subprocess.run(MAWK_BEFORE, stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"), check=True)
        env = dict(os.environ, **(self.env or {}))
        argv = ["/usr/bin/time", "-v", "-o", timing_file] + [
            a.replace("{out}", output).replace("{out_size}", str(OUT_SIZE)) for a in self.argv]
        with open(output if self.to_stdout else os.devnull, "wb") as stdout:
            start = time.perf_counter()
            result = subprocess.run(argv, stdout=stdout, env=env)
            wall = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"e2e: {self.name} failed with status {result.returncode}")
        with open(timing_file) as f:
            rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))
        return wall, rss


OUT_SIZE = 0  # the converted output's size, written by the limit's reference
WARM = ("", 0)  # bench/warm_memory and how much it touches before a "warm" run
MAWK_BEFORE = []  # the mawk run before each "mawk" run
IDLE_SECONDS = 3  # long enough for a virtual machine to give free memory back to its host


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", default="build/bench")
    ap.add_argument("--size", default="200M", help="input size, k/M/G = powers of 1000 (default 200M)")
    ap.add_argument("--runs", type=int, default=7, help="timed runs of each program (default 7)")
    ap.add_argument("--data-dir", default=None, help="where the extraction is kept (default BUILD/e2e)")
    ap.add_argument("--out-dir", default=None, help="where outputs are written (default: the data folder)")
    ap.add_argument("--compare", action="append", default=[],
                    help="another rivo2quildo-cli (an earlier build) timed in the same rounds; may be repeated")
    ap.add_argument("--short", action="store_true",
                    help="only the converter, the builds compared, the limits, the warmed row and mawk")
    ap.add_argument("--check-only", action="store_true",
                    help="only check that every program's output is what it should be; no timing")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    data_dir = os.path.abspath(args.data_dir or os.path.join(build, "e2e"))
    out_dir = os.path.abspath(args.out_dir or data_dir)
    os.makedirs(data_dir, exist_ok=True)
    os.makedirs(out_dir, exist_ok=True)
    size = parse_size(args.size)
    generator = os.path.join(build, "bench", "gen_extraction")
    cli = os.path.join(build, "cli", "rivo2quildo-cli")
    readwrite = os.path.join(build, "bench", "readwrite")
    nofsync = os.path.join(build, "bench", "nofsync")
    warm = os.path.join(build, "bench", "warm_memory")
    awk_program = os.path.join(HERE, "convert.awk")

    # The extraction is deterministic: made once, remade when the generator changes.
    data = os.path.join(data_dir, f"extraction-{args.size}.csv")
    if not os.path.exists(data) or os.path.getmtime(data) < os.path.getmtime(generator):
        print(f"e2e: generating {data}", flush=True)
        subprocess.run([generator, str(size), data], check=True)
    in_bytes = os.path.getsize(data)
    in_mb = in_bytes / 1e6
    subprocess.run(["cat", data], stdout=subprocess.DEVNULL, check=True)  # page cache warm
    global WARM, IDLE_SECONDS, MAWK_BEFORE
    WARM = (warm, 2 * in_bytes)
    MAWK_BEFORE = ["mawk", "-f", awk_program, data]
    if args.check_only:
        IDLE_SECONDS = 0

    awk_env = {"LC_ALL": "C"}
    tools = [
        Tool("rivo2quildo-cli", [cli, data, "{out}"]),
        *[Tool(compare_name(i, path), [os.path.abspath(path), data, "{out}"]) for i, path in enumerate(args.compare)],
        Tool("rivo2quildo-cli, fsync made free", [nofsync, cli, data, "{out}"]),
        Tool(WARMED, [cli, data, "{out}"], before="warm"),
        Tool(f"rivo2quildo-cli, memory idle {IDLE_SECONDS} s before", [cli, data, "{out}"], before="idle"),
        Tool("cat", ["cat", data], to_stdout=True),
        Tool(LIMIT, [readwrite, "--fsync", "--size", "{out_size}", data, "{out}"]),
        Tool(LIMIT_HUGE, [readwrite, "--fsync", "--huge", "--size", "{out_size}", data, "{out}"]),
        Tool("read whole + write back, tmp+fsync+rename", [readwrite, "--fsync", data, "{out}"]),
        Tool("read whole + write back, no fsync", [readwrite, data, "{out}"]),
        Tool("mawk", ["mawk", "-f", awk_program, data], to_stdout=True, env=awk_env),
        Tool("gawk", ["gawk", "-f", awk_program, data], to_stdout=True, env=awk_env),
    ]
    if args.short:
        keep = {"rivo2quildo-cli", LIMIT, LIMIT_HUGE, WARMED, "mawk"}
        tools = [t for t in tools if t.name in keep or t.name.startswith("rivo2quildo-cli, build compared")]
    timing_file = os.path.join(out_dir, "time-v.txt")
    outputs = {t.name: os.path.join(out_dir, f"out-{i}.csv") for i, t in enumerate(tools)}

    # Same bytes before any timing: awk and the other builds against ours, the
    # copies against the input, the limits by their size.
    global OUT_SIZE
    ours = outputs[tools[0].name]
    tools[0].run(ours, timing_file)
    OUT_SIZE = os.path.getsize(ours)
    for t in tools[1:]:
        t.run(outputs[t.name], timing_file)
    for t in tools[1:]:
        if t.name in (LIMIT, LIMIT_HUGE):
            if os.path.getsize(outputs[t.name]) != OUT_SIZE:
                sys.exit(f"e2e: {t.name} wrote {os.path.getsize(outputs[t.name])} bytes, not {OUT_SIZE}")
            continue
        expected = ours if "awk" in t.name or t.name.startswith("rivo2quildo") else data
        if not filecmp.cmp(outputs[t.name], expected, shallow=False):
            sys.exit(f"e2e: {t.name} output differs: {first_difference(outputs[t.name], expected)}")
    out_bytes = os.path.getsize(ours)
    print(f"e2e: outputs checked (awk byte-identical to rivo2quildo-cli, {out_bytes / 1e6:.1f} MB)", flush=True)
    if args.check_only:
        for path in list(outputs.values()) + [timing_file]:
            if os.path.exists(path):
                os.remove(path)
        return

    # Timed rounds, each in its own order, shuffled with a fixed seed. Turning
    # one order round by round kept each program behind the same one, and
    # what the program two runs before freed decides whether the memory one
    # meets is still the guest's or given back to the host already.
    shuffle = random.Random(26)
    for r in range(args.runs):
        order = list(tools)
        shuffle.shuffle(order)
        for t in order:
            wall, rss = t.run(outputs[t.name], timing_file)
            t.walls.append(wall)
            t.rss_kb.append(rss)
        print(f"e2e: round {r + 1}/{args.runs} done", flush=True)
    for path in list(outputs.values()) + [timing_file]:
        if os.path.exists(path):
            os.remove(path)

    med = {t.name: statistics.median(t.walls) for t in tools}
    by = {t.name: t for t in tools}
    cat_mbs = in_mb / med["cat"] if "cat" in med else None
    mawk_mbs = in_mb / med["mawk"]

    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    print()
    print(f"{now}; {os.cpu_count()} cores, {cpu_model()}; Linux {platform.release()}")
    print(f"input {in_mb:.1f} MB ({in_bytes} bytes, {args.size}), output {out_bytes / 1e6:.1f} MB on "
          f"{filesystem_of(out_dir)}; page cache warm; each run right after a mawk run unless its row says; "
          f"median of {args.runs} runs; MB = 10^6 bytes; load average {os.getloadavg()[0]:.1f} at the end")
    print()
    header = f"| {'program':<56} | {'median s':>8} | {'min-max s':>11} | {'MB/s':>6} | {'x cat':>5} | {'x mawk':>6} | {'peak RSS MB':>11} | {'RSS/input':>9} |"
    print(header)
    print("|" + "|".join("-" * (len(c)) for c in header.split("|")[1:-1]) + "|")
    for t in tools:
        m = med[t.name]
        mbs = in_mb / m
        rss_mb = max(t.rss_kb) * 1024 / 1e6
        print(f"| {t.name:<56} | {m:8.3f} | {min(t.walls):5.3f}-{max(t.walls):5.3f} | {mbs:6.0f} | "
              f"{(f'{mbs / cat_mbs:5.2f}' if cat_mbs else '    -')} | {mbs / mawk_mbs:6.2f} | {rss_mb:11.1f} | {rss_mb / in_mb:9.2f} |")

    ours_t = by["rivo2quildo-cli"]
    ours_rss = max(ours_t.rss_kb) * 1024 / 1e6

    def paired(a, b):
        """The median of the rounds' ratios a / b, and their range."""
        ratios = [x / y for x, y in zip(by[a].walls, by[b].walls)]
        return statistics.median(ratios), min(ratios), max(ratios)

    huge, huge_lo, huge_hi = paired(ours_t.name, LIMIT_HUGE)
    bound = 1.25 if in_bytes < 1e9 else 1.10
    goals = [
        (f"wall <= {bound:.2f}x the limit on huge pages, paired round by round: {huge:.2f}x "
         f"(rounds {huge_lo:.2f}-{huge_hi:.2f})", huge <= bound),
        (f"peak RSS <= 1.05x input: {ours_rss / in_mb:.2f}x", ours_rss <= 1.05 * in_mb),
    ]
    print()
    for text, met in goals:
        print(f"goal {'met   ' if met else 'MISSED'}  {text}")
    for name in (LIMIT, "mawk", WARMED):
        if name in by:
            m, lo, hi = paired(ours_t.name, name)
            print(f"(for information: rivo2quildo-cli / {name}: {m:.2f}x, rounds {lo:.2f}-{hi:.2f})")
    if WARMED in by:
        m, lo, hi = paired(WARMED, LIMIT_HUGE)
        print(f"(for information: {WARMED} / {LIMIT_HUGE}: {m:.2f}x, rounds {lo:.2f}-{hi:.2f})")
    # Each program's fastest round is the one whose memory the host had
    # ready: the ratio of two such rounds is the programs' own, without the
    # host's draw, which decides the median (see bench/README.md).
    fastest = [ours_t.name, WARMED] + [compare_name(i, path) for i, path in enumerate(args.compare)]
    best = "; ".join(f"{name} {min(by[name].walls):.3f} s, {min(by[name].walls) / min(by[LIMIT_HUGE].walls):.2f}x"
                     for name in fastest if name in by)
    print(f"(for information, each program's fastest round against the limit on huge pages' fastest, "
          f"{min(by[LIMIT_HUGE].walls):.3f} s: {best})")
    for i, path in enumerate(args.compare):
        m, lo, hi = paired(compare_name(i, path), LIMIT_HUGE)
        print(f"({compare_name(i, path)}: {med[compare_name(i, path)]:.3f} s, {m:.2f}x the limit on huge pages; "
              f"this build is {paired(compare_name(i, path), ours_t.name)[0]:.2f}x faster)")


if __name__ == "__main__":
    main()
