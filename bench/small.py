#!/usr/bin/env python3
"""A school's file: one fresh process per conversion, the output on disk with
its fsyncs. rivo2quildo-cli against the durable limit (readwrite --fsync
--size N: read the file, write a file of the output's size beside it, fsync,
rename, fsync the folder), and, with fsync made free (nofsync, a seccomp
filter), against mawk started through the same launcher. Each round runs every program LOOPS times in turn
(the order turned each round); a round's ratio compares programs of the same
round, and the median of the rounds' ratios is the figure, so that the load of
a shared machine weighs on both sides alike. Started by run-small.sh."""

import argparse
import datetime
import filecmp
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = "rivo2quildo-cli"
LIMIT = "limit: read, write output's size, tmp+fsync+rename"
FREE = "rivo2quildo-cli, fsync made free"
MAWK = "mawk, through the same launcher"
GOALS = [(CLI, LIMIT, 1.10), (FREE, MAWK, 1.00)]


def spawn_loop(argv, stdout_path, env, loops):
    """Wall and CPU (user + system) seconds per process, LOOPS processes one
    after the other."""
    cpu = 0.0
    start = time.perf_counter()
    for _ in range(loops):
        fd = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644) if stdout_path else None
        actions = [(os.POSIX_SPAWN_DUP2, fd, 1)] if fd is not None else [
            (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
        actions.append((os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0))
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        if fd is not None:
            os.close(fd)
        _, status, usage = os.wait4(pid, 0)
        cpu += usage.ru_utime + usage.ru_stime
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"small: {' '.join(argv)} ended with status {os.waitstatus_to_exitcode(status)}")
    return (time.perf_counter() - start) / loops, cpu / loops


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", default="build/bench")
    ap.add_argument("--records", type=int, action="append", default=[],
                    help="records of an extraction (default 300, then 30); may be repeated")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--loops", type=int, default=100, help="processes of each program in a round")
    ap.add_argument("--dir", default=None, help="where the files are written (default: a temporary folder)")
    ap.add_argument("--compare", action="append", default=[],
                    help="another rivo2quildo-cli (an earlier build) in the same rounds; may be repeated")
    ap.add_argument("--readwrite", default=None,
                    help="another build of the limit's program (bench/readwrite.c), linked otherwise, say")
    ap.add_argument("--check-only", action="store_true", help="only check the outputs against mawk; no timing")
    args = ap.parse_args()
    records = args.records or [300, 30]

    build = os.path.abspath(args.build)
    cli = os.path.join(build, "cli", "rivo2quildo-cli")
    readwrite = os.path.abspath(args.readwrite) if args.readwrite else os.path.join(build, "bench", "readwrite")
    nofsync = os.path.join(build, "bench", "nofsync")
    generator = os.path.join(build, "bench", "gen_extraction")
    mawk = "/usr/bin/mawk"
    awk_program = os.path.join(HERE, "convert.awk")
    work = args.dir or tempfile.mkdtemp(prefix="r2q-small-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, LC_ALL="C")

    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    load = os.getloadavg()
    if not args.check_only:
        print(f"{now}; {os.cpu_count()} cores; Linux {platform.release()}; load average "
              f"{load[0]:.1f} {load[1]:.1f} {load[2]:.1f}; {args.rounds} rounds of {args.loops} processes each")
    for count in records:
        # A record is about 290 bytes: the generator stops at the size asked.
        data = os.path.join(work, f"school-{count}.csv")
        subprocess.run([generator, str(count * 287), data], check=True)
        got = sum(1 for _ in open(data, "rb")) - 1
        out = {name: os.path.join(work, f"out-{count}-{i}.csv") for i, name in
               enumerate([CLI, LIMIT, FREE, MAWK] + args.compare)}
        subprocess.run([cli, data, out[CLI]], check=True, stderr=subprocess.DEVNULL)
        size = os.path.getsize(out[CLI])
        programs = [
            (CLI, [cli, data, out[CLI]], None),
            (LIMIT, [readwrite, "--fsync", "--size", str(size), data, out[LIMIT]], None),
            (FREE, [nofsync, cli, data, out[FREE]], None),
            (MAWK, [nofsync, mawk, "-f", awk_program, data], out[MAWK]),
        ] + [(path, [os.path.abspath(path), data, out[path]], None) for path in args.compare]

        for name, argv, stdout_path in programs:
            spawn_loop(argv, stdout_path, env, 1)
        for name in (FREE, MAWK, *args.compare):
            if not filecmp.cmp(out[name], out[CLI], shallow=False):
                sys.exit(f"small: {name} does not write rivo2quildo-cli's bytes on {data}")
        if os.path.getsize(out[LIMIT]) != size:
            sys.exit(f"small: the limit wrote {os.path.getsize(out[LIMIT])} bytes, not {size}")
        if args.check_only:
            print(f"small: {got} records, {len(programs) - 1} programs checked against rivo2quildo-cli's output")
            continue

        times = {name: [] for name, *_ in programs}
        cpus = {name: [] for name, *_ in programs}
        for r in range(args.rounds + 1):
            order = programs[r % len(programs):] + programs[:r % len(programs)]
            for name, argv, stdout_path in order:
                wall, cpu = spawn_loop(argv, stdout_path, env, args.loops)
                if r > 0:  # the first round warms the caches
                    times[name].append(wall)
                    cpus[name].append(cpu)

        print()
        print(f"{got} records, {os.path.getsize(data) / 1e3:.1f} kB in, {size / 1e3:.1f} kB out")
        print()
        print(f"| {'program':<52} | {'median ms':>9} | {'min-max ms':>11} | {'CPU ms':>6} |")
        print(f"|{'-' * 54}|{'-' * 11}|{'-' * 13}|{'-' * 8}|")
        for name, *_ in programs:
            t = times[name]
            print(f"| {name:<52} | {statistics.median(t) * 1e3:9.3f} | "
                  f"{min(t) * 1e3:5.2f}-{max(t) * 1e3:<5.2f} | {statistics.median(cpus[name]) * 1e3:6.3f} |")
        print()
        pairs = GOALS + [(CLI, path, None) for path in args.compare]
        for a, b, bound in pairs:
            ratios = [x / y for x, y in zip(times[a], times[b])]
            m = statistics.median(ratios)
            verdict = "" if bound is None else ("goal met    " if m <= bound else "goal MISSED ") + f"<= {bound:.2f}x: "
            cpu = statistics.median([x / y for x, y in zip(cpus[a], cpus[b])])
            print(f"{verdict}{a} / {b}: {m:.3f}x (rounds {min(ratios):.2f}-{max(ratios):.2f}; CPU {cpu:.2f}x)")
    if not args.dir:
        for leaf in os.listdir(work):
            os.remove(os.path.join(work, leaf))
        os.rmdir(work)


if __name__ == "__main__":
    main()
