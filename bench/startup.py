#!/usr/bin/env python3
"""Start-up benchmark: process start to the first painted window, for the
window program and for a bare Qt window of the same size, started the same
way on one Xvfb. Started by run-startup.sh."""

import argparse
import datetime
import os
import statistics
import subprocess
import sys
import tempfile

ap = argparse.ArgumentParser(description=__doc__)
ap.add_argument("--build", default="build/bench-gui")
ap.add_argument("--runs", type=int, default=31)
ap.add_argument("--compare", action="append", default=[],
                help="another rivo2quildo (an earlier build) in the same rounds; may be repeated")
args = ap.parse_args()

build = os.path.abspath(args.build)
probe = os.path.join(build, "bench", "first-window")
programs = [
    ("bare Qt window (504x198)", [os.path.join(build, "bench", "bare-qt-window"), "504", "198"]),
    ("bare Qt window + one label", [os.path.join(build, "bench", "bare-qt-window"), "--text", "504", "198"]),
    ("bare Qt + label + edit", [os.path.join(build, "bench", "bare-qt-window"), "--text", "--edit", "504", "198"]),
    ("rivo2quildo", [os.path.join(build, "ui", "rivo2quildo")]),
] + [(f"compared {i + 1}: {os.path.basename(p)}", [os.path.abspath(p)]) for i, p in enumerate(args.compare)]
OURS = "rivo2quildo"
LABEL = "bare Qt window + one label"

runtime = tempfile.mkdtemp(prefix="r2q-startup-")
os.chmod(runtime, 0o700)
# -br: a black root, so that a window not painted yet reads black.
read_fd, write_fd = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-br", "-screen", "0", "1280x1024x24",
                         "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
os.close(write_fd)
display = os.read(read_fd, 64).decode().strip()
env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
env.pop("QT_QPA_PLATFORMTHEME", None)

times = {name: ([], []) for name, _ in programs}
try:
    for r in range(args.runs + 2):
        for name, argv in programs:
            out = subprocess.run([probe] + argv, env=env, capture_output=True, text=True)
            if out.returncode != 0:
                sys.exit(f"startup: {name}: {out.stderr.strip()}")
            mapped, painted = (float(x) for x in out.stdout.split())
            if r >= 2:  # two rounds to warm the caches
                times[name][0].append(mapped)
                times[name][1].append(painted)
finally:
    xvfb.terminate()
    xvfb.wait()
    os.rmdir(runtime)

now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
print(f"{now}; {os.cpu_count()} cores; Xvfb, QT_QPA_PLATFORM=xcb; median of {args.runs} runs, in turn")
print()
print(f"| {'program':<40} | {'window mapped ms':>16} | {'first paint ms':>14} | {'min-max paint ms':>16} |")
print(f"|{'-' * 42}|{'-' * 18}|{'-' * 16}|{'-' * 18}|")
for name, _ in programs:
    m, p = times[name]
    print(f"| {name:<40} | {statistics.median(m):16.1f} | {statistics.median(p):14.1f} | "
          f"{min(p):7.1f}-{max(p):<8.1f} |")


def paired(a, b):
    """The median of the rounds' first-paint ratios a / b, and their range."""
    ratios = [x / y for x, y in zip(times[a][1], times[b][1])]
    return statistics.median(ratios), min(ratios), max(ratios)


print()
m, lo, hi = paired(OURS, LABEL)
print(f"goal {'met   ' if m <= 1.15 else 'MISSED'}  first paint within 1.15x of the bare window with one label, "
      f"paired round by round: {m:.2f}x (rounds {lo:.2f}-{hi:.2f})")
m, lo, hi = paired(OURS, programs[0][0])
print(f"(for information: against the bare window without text: {m:.2f}x, rounds {lo:.2f}-{hi:.2f})")
for name, _ in programs[4:]:
    m, lo, hi = paired(name, OURS)
    print(f"({name} / rivo2quildo: {m:.2f}x, rounds {lo:.2f}-{hi:.2f})")
