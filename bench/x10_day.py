#!/usr/bin/env python3
"""x10_day.py BUILD_DIR: a simulated day with the X-10 monitor on, the
interface healthy beside the same day with it silent from the start.

A silent interface runs the first poll into the handshake's time limit;
after that the controller tries it only briefly, once a second, so the
silent day must cost no more than a few times the healthy one. The two days
run in turn, all on one processor, each in a new working directory (in
memory where /dev/shm is there); each silent day is set against the mean of
the healthy days beside it, and the median of those ratios is the figure.
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

build = os.path.abspath(sys.argv[1])
here = os.path.dirname(os.path.abspath(__file__))
Runs = 7
Limit = 3.0


def day_seconds(kind, where):
    """Wall seconds of housesim over one `kind` day, started directly."""
    work = tempfile.mkdtemp(prefix="housesim-x10-", dir=where)
    try:
        script = os.path.join(work, "scenario.txt")
        with open(script, "w") as f:
            subprocess.run([sys.executable, os.path.join(here, "scenario.py"), kind, "1"], stdout=f, check=True)
        began = time.perf_counter()
        out = subprocess.run([os.path.join(build, "housesim"), script], cwd=work,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds = time.perf_counter() - began
        if out.returncode != 0:
            sys.exit(f"housesim failed on a {kind} day: {out.stderr.strip()}")
        return seconds
    finally:
        shutil.rmtree(work, ignore_errors=True)


shm = "/dev/shm"
where = shm if os.path.isdir(shm) and os.access(shm, os.W_OK | os.X_OK) else None
allowed = os.sched_getaffinity(0)
os.sched_setaffinity(0, {max(allowed)})
healthy = [day_seconds("monitor", where)]
silent = []
for _ in range(Runs):
    silent.append(day_seconds("silent", where))
    healthy.append(day_seconds("monitor", where))
os.sched_setaffinity(0, allowed)

ratio = statistics.median(s / ((a + b) / 2) for s, a, b in zip(silent, healthy, healthy[1:]))
print(f"monitor day, healthy  {statistics.median(healthy):.3f} s median of {len(healthy)}")
print(f"monitor day, silent   {statistics.median(silent):.3f} s median of {Runs}; "
      f"{ratio:.2f} x the healthy day, median of the {Runs} ratios (limit {Limit:g} x)")
