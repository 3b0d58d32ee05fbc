#!/usr/bin/env python3
"""rehearsal.py BUILD_DIR: housesim's figures beside their limits.

A quiet simulated day beside the cycle's own work as house_bench measures it
(BM_cycle_work_quiet, times the cycles of a day) and beside the floor
program (house_floor: a day's cycles of a clock reading, the clock line
formatted, an 80x25 frame diffed and a port read); a busy day beside it; the
peak resident memory of one day and of thirty, quiet and busy. Each run in
an empty working directory of its own.

Each quiet day runs between two short runs of the benchmark and beside a
run of the floor program, all on one processor, and the ratios are taken
day by day (against the mean of the two benchmark runs, and against the
floor's run): on a shared machine both sides then see the same speed, and
the median of the ratios is not moved by one slow or one lucky run.

The quiet day held to the limit runs in a working directory in memory
(/dev/shm), so that the figure is the program's and not the disk's; the
same day in the usual temporary directory is printed beside it. Its
difference is the file system's: each of the day's snapshots is forced to
the disk before it is renamed into place.
"""
import json, os, shutil, statistics, subprocess, sys, tempfile, time

from housesim_run import in_memory, rehearse

build = os.path.abspath(sys.argv[1])
Cycles_a_day = 86400 * 18.2065 / 18  # one cycle: a pause of 18 clock ticks
Runs = 11


def quiet_day_seconds(where=None):
    """Wall seconds of housesim over a quiet day, started directly."""
    return rehearse(build, "quiet", 1, where, accounted=False)[0]


def floor_seconds():
    """Wall seconds of the floor program, started as housesim is; None
    without it."""
    floor = os.path.join(build, "house_floor")
    if not os.access(floor, os.X_OK):
        return None
    began = time.perf_counter()
    subprocess.run([floor], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - began


def cycle_work_seconds():
    """A short run of BM_cycle_work_quiet: seconds a cycle, None without house_bench."""
    bench = os.path.join(build, "house_bench")
    if not os.access(bench, os.X_OK):
        return None
    work = tempfile.mkdtemp(prefix="house-bench-")
    try:
        out = subprocess.run([bench, "--benchmark_filter=BM_cycle_work_quiet$", "--benchmark_format=json",
                              "--benchmark_min_time=0.1"],
                             cwd=work, capture_output=True, text=True, check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    b = json.loads(out.stdout)["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


# Each quiet day, in memory and on disk, between two short benchmark runs,
# all on the last processor this process may use; a pair's ratio is the day
# over the mean of the two.
ram = in_memory()
allowed = os.sched_getaffinity(0)
os.sched_setaffinity(0, {max(allowed)})
quiet, on_disk, works, floors = [], [], [], []
work = cycle_work_seconds()
for _ in range(Runs):
    quiet.append(quiet_day_seconds(ram))
    floors.append(floor_seconds())
    if ram:
        on_disk.append(quiet_day_seconds())
    after = cycle_work_seconds()
    works.append(None if work is None else (work + after) / 2)
    work = after
os.sched_setaffinity(0, allowed)


def ratio_text(days):
    if work is None:
        return ""
    ratio = statistics.median(d / (w * Cycles_a_day) for d, w in zip(days, works))
    return f"; {ratio:.3f} x the cycle's own work, median of the {Runs} pairs"


if work is not None:
    own = statistics.median(works) * Cycles_a_day
    print(f"cycle's own work      {own / Cycles_a_day * 1e6:.3f} us x {Cycles_a_day:,.0f} cycles = {own:.3f} s "
          f"(median of {Runs})")
else:
    print("cycle's own work      not measured: house_bench not built")
if floors[0] is not None:
    print(f"floor program         {statistics.median(floors):.3f} s median of {Runs} (bench/floor/floor.cpp)")
where = f"in memory ({ram})" if ram else f"in {tempfile.gettempdir()}: no directory in memory here"
print(f"quiet day             {statistics.median(quiet):.3f} s median of {Runs}, {where}{ratio_text(quiet)} "
      f"(limit 1.1 x, and 0.3 s)")
if floors[0] is not None:
    floor_ratio = statistics.median(d / f for d, f in zip(quiet, floors))
    print(f"  beside the floor    {floor_ratio:.2f} x the floor program, median of the {Runs} pairs (limit 2.0 x)")
if ram:
    print(f"  the same on disk    {statistics.median(on_disk):.3f} s median of {Runs}, in {tempfile.gettempdir()}"
          f"{ratio_text(on_disk)} (reported)")
wall, cpu, _ = rehearse(build, "busy", 1)
print(f"busy day              {wall:.3f} s ({cpu:.3f} s of CPU; a sensor change a minute, an alarm every three hours)")
if ram:
    wall, cpu, _ = rehearse(build, "busy", 1, ram)
    print(f"  the same in memory  {wall:.3f} s ({cpu:.3f} s of CPU)")
print("peak resident memory (limit 4 MiB each):")
peaks = {}
for kind, days in (("quiet", 1), ("busy", 1), ("quiet", 30), ("busy", 30)):
    peaks[(kind, days)] = rehearse(build, kind, days)[2]
for (kind, days), peak in peaks.items():
    print(f"  {kind:5s} {days:2d} day{'s' if days > 1 else ' '}  {peak / 1024:.2f} MiB")
