#!/usr/bin/env python3
"""long_rehearsal.py BUILD_DIR [RUNS]: housesim's peak resident memory over
long rehearsals beside one busy day.

F9 every minute for 30 days (scenario.py reset 30: a system reset, a
HOUSE.LOG line and a system log line a minute) and three busy years
(scenario.py busy 1095: a sensor change a minute, an alarm every three
hours) each beside one busy day (scenario.py busy 1). A rehearsal keeps
nothing that grows with its length, so each long one must peak where the
day does.

/usr/bin/time's peak of the same run moves by a mebibyte or more on a
shared machine, so each is run RUNS times (default 5) and printed as min,
median and max; a round is one of each in turn, the rounds side by side on
as many processors (three busy years take about a minute a run), so that
the day and the long rehearsals see the same machine. The working
directories are in memory where /dev/shm is there: the years' HOUSE.LOG is
forced to the disk at every line.
"""
import os, statistics, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

from housesim_run import in_memory, run, write_scenario

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
Limit = 1.15
Day = ("busy", 1)
Long = (("reset", 30), ("busy", 1095))

where = in_memory()
scripts = tempfile.TemporaryDirectory(prefix="housesim-long-", dir=where)
script = {r: write_scenario(*r, scripts.name) for r in (Day,) + Long}


def one_round(_):
    """Wall seconds, CPU seconds and peak KiB of each rehearsal, the day first."""
    return {r: run(build, script[r], where) for r in (Day,) + Long}


with ThreadPoolExecutor(runs) as pool:
    rounds = list(pool.map(one_round, range(runs)))
scripts.cleanup()


def spread(values, unit=""):
    return f"{min(values):.2f} / {statistics.median(values):.2f} / {max(values):.2f}{unit}"


def name(r):
    kind, days = r
    return {"busy": "busy", "reset": "F9 a minute"}[kind] + f", {days} day{'s' if days > 1 else ''}"


print(f"peak resident memory, min / median / max of {runs}:")
for r in (Day,) + Long:
    peaks = [x[r][2] / 1024 for x in rounds]
    line = f"  {name(r):20s} {spread(peaks, ' MiB')} ({statistics.median(x[r][0] for x in rounds):.1f} s wall)"
    if r != Day:
        ratios = [x[r][2] / x[Day][2] for x in rounds]
        line += f"; {spread(ratios, ' x')} the day's peak in the same round (limit {Limit:g} x)"
    print(line)
