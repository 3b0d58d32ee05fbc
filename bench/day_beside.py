#!/usr/bin/env python3
"""day_beside.py BUILD_DIR KIND BESIDE LIMIT [RUNS]: a simulated day of
scenario.py KIND beside the same day of BESIDE, as a ratio with its limit.

silent beside monitor: the X-10 monitor on, the interface silent from the
start beside healthy. A silent interface runs the first poll into the
handshake's time limit; after that the controller tries it only briefly,
once a second, so the silent day must cost no more than a few times the
healthy one.

broker beside quiet: the quiet house with the MQTT bridge and its broker up
beside the same house without; what the bridge does each cycle is compare
the state it would publish with the last one.

The two days run in turn, all on one processor, each in a new working
directory (in memory where /dev/shm is there), started directly; each KIND
day is set against the mean of the BESIDE days before and after it, and the
median of those RUNS ratios (default 7) is the figure.
"""
import os, statistics, sys, tempfile

from housesim_run import in_memory, run, write_scenario

build = os.path.abspath(sys.argv[1])
kind, beside, limit = sys.argv[2], sys.argv[3], float(sys.argv[4])
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 7

where = in_memory()
scripts = tempfile.TemporaryDirectory(prefix="housesim-days-", dir=where)
script = {k: write_scenario(k, 1, scripts.name) for k in (kind, beside)}


def day_seconds(k):
    return run(build, script[k], where, accounted=False)[0]


allowed = os.sched_getaffinity(0)
os.sched_setaffinity(0, {max(allowed)})
besides = [day_seconds(beside)]
days = []
for _ in range(runs):
    days.append(day_seconds(kind))
    besides.append(day_seconds(beside))
os.sched_setaffinity(0, allowed)
scripts.cleanup()

ratios = sorted(d / ((a + b) / 2) for d, a, b in zip(days, besides, besides[1:]))
print(f"{beside:7s} day  {statistics.median(besides):.3f} s median of {len(besides)}")
print(f"{kind:7s} day  {statistics.median(days):.3f} s median of {runs}; "
      f"{statistics.median(ratios):.3f} x the {beside} day, median of the {runs} ratios "
      f"({ratios[0]:.3f} to {ratios[-1]:.3f}; limit {limit:g} x)")
